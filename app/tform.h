#pragma once

#include <QWidget>

#include <memory>
#include <stdexcept>

// Raised when a window class has no stored form description, or when the
// description names something the class lacks.
class EResNotFound : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Base of every window class. A window class holds its controls and its
// event handlers; its stored form description (a Designer form) says where
// the controls stand, what they show and which handler each click calls.
class TForm : public QWidget
{
    Q_OBJECT

public:
    // Creates a window of class T and builds it from its form description.
    template<class T>
    static std::unique_ptr<T> Create()
    {
        auto form = std::make_unique<T>();
        form->Load();
        return form;
    }

protected:
    explicit TForm(QWidget *parent = nullptr);

    // A window class with a stored form description builds its controls
    // here and returns true; the default has none.
    virtual bool LoadFormResource();

private:
    void Load();
};

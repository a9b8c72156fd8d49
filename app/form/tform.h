#pragma once

#include <QWidget>

#include <memory>

#include "app/form/eresnotfound.h"

// When true, every window class must be built from its stored form
// description; creating one that has none is a start-up error.
extern bool RequireDerivedFormResource;

// Base of every window class. A window class holds its controls and its
// event handlers; its stored form description (a Designer form) says where
// the controls stand, what they show and which handler each click calls.
//
// A window exists only built from its description: it is created through
// TForm::Create, and its constructor takes a key that only Create can make,
// so that `Tf_x window;` does not compile.
class TForm : public QWidget
{
    Q_OBJECT

public:
    class Key
    {
        friend class TForm;
        Key() = default;
    };

    // Creates a window of class T and builds it from its form description.
    // Throws EResNotFound when T has no description but needs one, or when
    // the description names a handler that T lacks.
    template<class T>
    static std::unique_ptr<T> Create()
    {
        auto form = std::make_unique<T>(Key());
        form->Load();
        return form;
    }

    explicit TForm(Key);

protected:
    // A window class with a stored form description builds its controls
    // here and returns true; the default has none.
    virtual bool LoadFormResource();

private:
    void Load();
};

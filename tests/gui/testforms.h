#pragma once

// Windows that exist only for the tests of the application layer.

#include <memory>

#include "app/form/tform.h"

namespace Ui {
class Tf_throw;
class Tf_missinghandler;
} // namespace Ui

// Its button throws whatever message its edit holds; a second one throws
// what is no standard exception at all; the last counts clicks.
class Tf_throw : public TForm
{
    Q_OBJECT

public:
    explicit Tf_throw(Key key);
    ~Tf_throw() override;

    int clicks = 0;

public slots:
    void b_throwClick(QObject *Sender);
    void b_throwOtherClick(QObject *Sender);
    void b_countClick(QObject *Sender);

protected:
    bool LoadFormResource() override;

private:
    std::unique_ptr<Ui::Tf_throw> ui;
};

// Its description binds a click to a handler that the class lacks.
class Tf_missinghandler : public TForm
{
    Q_OBJECT

public:
    explicit Tf_missinghandler(Key key);
    ~Tf_missinghandler() override;

protected:
    bool LoadFormResource() override;

private:
    std::unique_ptr<Ui::Tf_missinghandler> ui;
};

// A window class without any form description.
class Tf_bare : public TForm
{
    Q_OBJECT

public:
    using TForm::TForm;
};

#pragma once

// Windows that exist only for the tests of the application layer.

#include "tform.h"
#include "ui_tmissinghandler.h"
#include "ui_tthrow.h"

// Its button throws whatever message its edit holds; the other counts clicks.
class Tf_throw : public TForm, public Ui::Tf_throw
{
    Q_OBJECT

public:
    int clicks = 0;

public slots:
    void b_throwClick(QObject *Sender);
    void b_countClick(QObject *Sender);

protected:
    bool LoadFormResource() override;
};

// Its description binds a click to a handler that the class lacks.
class Tf_missinghandler : public TForm, public Ui::Tf_missinghandler
{
    Q_OBJECT

protected:
    bool LoadFormResource() override;
};

// A window class without any form description.
class Tf_bare : public TForm
{
    Q_OBJECT
};

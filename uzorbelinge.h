#pragma once

#include <memory>

#include "app/form/tform.h"

namespace Ui {
class Tf_zorbelinge;
}

// The one window: four rows, each an input, a button and an output. The
// controls come from its form description, which the class holds; the class
// adds the four click handlers and keeps no state besides its controls.
class Tf_zorbelinge : public TForm
{
    Q_OBJECT

public:
    explicit Tf_zorbelinge(Key key);
    ~Tf_zorbelinge() override;

public slots:
    void b_ampelClick(QObject *Sender);
    void b_fakultaetClick(QObject *Sender);
    void b_fiboClick(QObject *Sender);
    void b_summenClick(QObject *Sender);

protected:
    bool LoadFormResource() override;

private:
    std::unique_ptr<Ui::Tf_zorbelinge> ui;
};

extern Tf_zorbelinge *f_zorbelinge;

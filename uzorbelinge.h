#pragma once

#include "tform.h"
#include "ui_uzorbelinge.h"

// The one window: four rows, each an input, a button and an output. The
// controls come from its form description; the class adds the four click
// handlers and keeps no state besides its controls.
class Tf_zorbelinge : public TForm, public Ui::Tf_zorbelinge
{
    Q_OBJECT

public:
    explicit Tf_zorbelinge(QWidget *parent = nullptr);

public slots:
    void b_ampelClick(QObject *Sender);
    void b_fakultaetClick(QObject *Sender);
    void b_fiboClick(QObject *Sender);
    void b_summenClick(QObject *Sender);

protected:
    bool LoadFormResource() override;
};

extern Tf_zorbelinge *f_zorbelinge;

// The same window in the plainest Qt code: the window's Designer form on a
// bare QWidget, then each control's pixel font size and its own size as the
// form's extra properties ask, the place, and nothing else. What these
// eighteen controls cost any Qt program; whatever the program needs beyond
// this to start is its own layer's.

#include <QApplication>
#include <QLineEdit>
#include <QWidget>

#include "ui_uzorbelinge.h"

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    Ui::Tf_zorbelinge form;
    form.setupUi(&window);
    const QList<QWidget *> controls = window.findChildren<QWidget *>();
    for (QWidget *control : controls) {
        if (const QVariant pixels = control->property("fontPixelSize"); pixels.isValid()) {
            QFont font = control->font();
            font.setPixelSize(pixels.toInt());
            control->setFont(font);
        }
        if (control->property("autoSize").toBool()) {
            if (qobject_cast<QLineEdit *>(control))
                control->resize(control->width(), control->sizeHint().height());
            else
                control->resize(control->sizeHint());
        }
    }
    window.move(471, 159);
    window.show();
    return QApplication::exec();
}

#include "app/form/formproperties.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QVariant>
#include <QWidget>

#include "app/form/clickbinding.h"
#include "app/properties/autoselect.h"
#include "app/properties/closebutton.h"
#include "app/properties/readabletext.h"
#include "app/properties/screenfit.h"
#include "app/properties/textfromstart.h"

namespace app {

namespace {

void SetFontPixelSize(QWidget &widget, int pixels)
{
    QFont font = widget.font();
    font.setPixelSize(pixels);
    widget.setFont(font);
}

void AutoSize(QWidget &widget)
{
    if (qobject_cast<QLineEdit *>(&widget))
        widget.resize(widget.width(), widget.sizeHint().height());
    else
        widget.resize(widget.sizeHint());
}

void ApplyControlProperties(QWidget &form, QWidget &widget)
{
    if (const QVariant pixels = widget.property("fontPixelSize"); pixels.isValid())
        SetFontPixelSize(widget, pixels.toInt());
    if (widget.property("autoSize").toBool())
        AutoSize(widget);
    if (widget.testAttribute(Qt::WA_SetPalette))
        KeepTextReadable(widget);
    if (auto *edit = qobject_cast<QLineEdit *>(&widget)) {
        ShowTextFromStart(*edit);
        if (edit->property("autoSelect").toBool())
            AutoSelect(*edit);
    }
    if (auto *button = qobject_cast<QAbstractButton *>(&widget)) {
        if (const QVariant handler = button->property("onClick"); handler.isValid())
            BindClick(form, *button, handler.toByteArray());
        if (button->property("kind").toString() == QLatin1String("bkClose"))
            MakeCloseButton(*button);
    }
}

} // namespace

void ApplyFormProperties(QWidget &form)
{
    if (const QVariant pos = form.property("clientPos"); pos.isValid())
        PlaceOnScreen(form, pos.toPoint());
    ApplyControlProperties(form, form);
    const QList<QWidget *> controls = form.findChildren<QWidget *>();
    for (QWidget *control : controls)
        ApplyControlProperties(form, *control);
}

} // namespace app

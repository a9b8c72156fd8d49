#include "app/properties/readabletext.h"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <vector>

#include "app/properties/followpalette.h"

namespace app {

double RelativeLuminance(const QColor &colour)
{
    const auto linear = [](float channel) {
        return channel <= 0.04045f ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
    };
    const QColor rgb = colour.toRgb();
    return 0.2126 * linear(rgb.redF()) + 0.7152 * linear(rgb.greenF()) + 0.0722 * linear(rgb.blueF());
}

double Contrast(const QColor &a, const QColor &b)
{
    const double la = RelativeLuminance(a);
    const double lb = RelativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor ReadableOn(const QColor &chosen, const QColor &background)
{
    if (Contrast(chosen, background) >= kReadableContrast)
        return chosen;
    const QColor hsl = chosen.toHsl();
    // At the colour's own lightness it fails; at the far end it reads best.
    float fails = hsl.lightnessF();
    float reads = Contrast(Qt::white, background) >= Contrast(Qt::black, background) ? 1.0f : 0.0f;
    // In the 8 bits a channel is painted with, so that the contrast holds on screen.
    const auto atLightness = [&hsl](float lightness) {
        QColor colour(QColor::fromHslF(hsl.hslHueF(), hsl.hslSaturationF(), lightness).rgb());
        colour.setAlpha(hsl.alpha());
        return colour;
    };
    if (Contrast(atLightness(reads), background) < kReadableContrast)
        return atLightness(reads);
    // The contrast grows steadily with the distance in lightness.
    for (int step = 0; step < 16; ++step) {
        const float middle = (fails + reads) / 2;
        if (Contrast(atLightness(middle), background) >= kReadableContrast)
            reads = middle;
        else
            fails = middle;
    }
    return atLightness(reads);
}

namespace {

// What fills the area behind a control that paints no background of its
// own: the window, unless a control in between fills itself.
QColor FilledBehind(const QWidget &control, QPalette::ColorGroup group)
{
    const QWidget *filled = &control;
    while (!filled->autoFillBackground() && !filled->isWindow() && filled->parentWidget())
        filled = filled->parentWidget();
    return filled->palette().color(group, filled->backgroundRole());
}

// A push button's face is the style's to paint, which may shade the
// palette's button colour (Fusion lightens a dark one a good deal, from top
// to bottom). Its caption stands on the middle half of the face; of what is
// painted there, the shade that lies nearest to where the caption is headed
// (the lightest on a dark face, the darkest on a light one) is the hardest
// to read on.
QColor FaceOf(const QPushButton &button, QPalette::ColorGroup group)
{
    QStyleOptionButton option;
    option.initFrom(&button);
    option.state |= QStyle::State_Raised;
    option.palette.setCurrentColorGroup(group);
    QImage face(button.size(), QImage::Format_ARGB32_Premultiplied);
    face.fill(Qt::transparent);
    QPainter painter(&face);
    button.style()->drawControl(QStyle::CE_PushButtonBevel, &option, &painter, &button);
    painter.end();
    const int x = face.width() / 2;
    QColor hardest = face.pixelColor(x, face.height() / 2);
    if (hardest.alpha() < 255)
        return FilledBehind(button, group); // a flat button
    const bool dark = Contrast(Qt::white, hardest) >= Contrast(Qt::black, hardest);
    for (int y = face.height() / 4; y < face.height() * 3 / 4; ++y) {
        const QColor shade = face.pixelColor(x, y);
        if ((RelativeLuminance(shade) > RelativeLuminance(hardest)) == dark)
            hardest = shade;
    }
    return hardest;
}

// The colour that text of `role` on a control is painted on: edits paint it
// on their base, buttons on their face, labels straight onto what is behind.
QColor BackgroundOf(const QWidget &control, QPalette::ColorGroup group, QPalette::ColorRole role)
{
    if (role == QPalette::Text)
        return control.palette().color(group, QPalette::Base);
    if (role == QPalette::ButtonText) {
        if (const auto *button = qobject_cast<const QPushButton *>(&control))
            return FaceOf(*button, group);
        return control.palette().color(group, QPalette::Button);
    }
    return FilledBehind(control, group);
}

} // namespace

void KeepTextReadable(QWidget &control)
{
    struct Chosen
    {
        QPalette::ColorGroup group;
        QPalette::ColorRole role;
        QColor colour;
    };
    std::vector<Chosen> chosen;
    const QPalette &palette = control.palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
            if (palette.isBrushSet(group, role))
                chosen.push_back({group, role, palette.color(group, role)});
        }
    }
    if (chosen.empty())
        return;
    FollowPalette(control, [&control, chosen = std::move(chosen)] {
        QPalette readable = control.palette();
        for (const Chosen &c : chosen)
            readable.setColor(c.group, c.role, ReadableOn(c.colour, BackgroundOf(control, c.group, c.role)));
        if (readable != control.palette())
            control.setPalette(readable);
    });
}

} // namespace app

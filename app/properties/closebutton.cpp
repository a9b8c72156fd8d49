#include "app/properties/closebutton.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QFile>
#include <QIcon>
#include <QPainter>
#include <QStyle>

#include "app/guard.h"
#include "app/properties/followpalette.h"
#include "app/properties/pngicon.h"
#include "app/properties/readabletext.h"

namespace app {

namespace {

// The sizes of the stock close glyph.
constexpr int kGlyphSizes[] = {16, 32};

// The toolkit's own close glyph, as its common style draws it. Asking the
// style for it would first search the desktop's icon theme, which costs a
// fifth of the program's start-up, so the pictures are read from where the
// style keeps them. That place is Qt's own and may move in a later version:
// where they are not found there, the style is asked after all.
QIcon StockCloseIcon(const QWidget &button)
{
    QStringList files;
    for (int size : kGlyphSizes) {
        const QString file
            = QStringLiteral(":/qt-project.org/styles/commonstyle/images/standardbutton-close-%1.png")
                  .arg(size);
        if (QFile::exists(file))
            files << file;
    }
    const QIcon icon = PngIcon(files);
    return icon.isNull() ? button.style()->standardIcon(QStyle::SP_DialogCloseButton, nullptr, &button)
                         : icon;
}

// The stock glyph is dark, drawn for buttons with dark text on a light face.
// Where the colour scheme puts light text on a dark face, it would all but
// vanish; it is drawn in the button's text colour there.
QIcon GlyphFor(const QIcon &stock, const QPalette &palette)
{
    const QColor text = palette.color(QPalette::Active, QPalette::ButtonText);
    if (RelativeLuminance(text) <= RelativeLuminance(palette.color(QPalette::Active, QPalette::Button)))
        return stock;
    QIcon tinted;
    for (int size : kGlyphSizes) {
        QImage glyph = stock.pixmap(QSize(size, size), 1.0)
                           .toImage()
                           .convertToFormat(QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&glyph);
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(glyph.rect(), text);
        painter.end();
        tinted.addPixmap(QPixmap::fromImage(glyph));
    }
    return tinted;
}

} // namespace

void MakeCloseButton(QAbstractButton &button)
{
    button.setText(QCoreApplication::translate("QPlatformTheme", "&Close"));
    FollowPalette(button,
        [&button, stock = StockCloseIcon(button)] { button.setIcon(GlyphFor(stock, button.palette())); });
    GuardedConnect(&button, &QAbstractButton::clicked, &button, [&button] { button.window()->close(); });
}

} // namespace app

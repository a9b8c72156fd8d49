#include "app/start/fontwarmup.h"

#include <QDir>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>

namespace app {

// A page has no fonts the toolkit could use, and the toolkit built for it
// brings none of its own (scripts/qt-wasm.sh): the program carries the font
// its window is laid out for, Liberation Sans, which has Arial's metrics, as
// a resource. It is added once the toolkit is up, before its first text, and
// stands in for Arial, which the form names, and for the toolkit's default
// font, as fontconfig has it stand in on Linux.
FontWarmUp::FontWarmUp() = default;

FontWarmUp::~FontWarmUp()
{
    const QDir carried(QStringLiteral(":/fonts"));
    QString family;
    for (const QString &file : carried.entryList(QDir::Files)) {
        const QStringList families = QFontDatabase::applicationFontFamilies(
            QFontDatabase::addApplicationFont(carried.filePath(file)));
        if (family.isEmpty() && !families.isEmpty())
            family = families.front();
    }
    if (family.isEmpty())
        return;
    QFont::insertSubstitution(QStringLiteral("Arial"), family);
    QFont::insertSubstitution(QGuiApplication::font().family(), family);
}

} // namespace app

// The toolkit's floor in a web page: one window with one label, in the font
// the program carries (a page has none the toolkit could use). Whatever the
// program needs beyond this to load and show its window is its own.

#include <QApplication>
#include <QDir>
#include <QFontDatabase>
#include <QLabel>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QDir carried(QStringLiteral(":/fonts"));
    for (const QString &file : carried.entryList(QDir::Files))
        QFontDatabase::addApplicationFont(carried.filePath(file));
    QLabel label(QStringLiteral("Zorbelinge"));
    label.show();
    return QApplication::exec();
}

// The toolkit's floor: one window with one label and nothing else. Whatever
// the program needs beyond this to start, and to stay resident, is its own.

#include <QApplication>
#include <QLabel>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QLabel label(QStringLiteral("Zorbelinge"));
    label.show();
    return QApplication::exec();
}

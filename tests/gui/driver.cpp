// The program's own start-up, window and report, run under a script of
// steps: for the tests that need a whole process (its exit code, its log, how
// it ends from the error dialog). Built under the program's name, so that the
// dialog's title and the log's environment variable are the program's.
//
//   zorbelinge [--debug-log=FILE] [--bare] STEP...
//
//   type:FIELD:TEXT   click into FIELD and type TEXT over what it holds
//   click:BUTTON      click BUTTON; a dialog it opens is answered by the next step
//   dialog:ANSWER     answer the open dialog: ok, cancel, esc, enter or close;
//                     or fail, fail-no-memory: program code raises an error,
//                     or runs out of memory, while the dialog is up, so that
//                     the report itself fails
//   print:FIELD       print FIELD's text
//   close             click the window's Close button
//
// Every step is announced on standard error before it runs; "ended" is
// printed once the event loop has returned. Standard output stays the
// program's own, where its debug log goes when no file is named.

#include <QTimer>

#include <cstdio>
#include <new>
#include <stdexcept>

#include "app/tapplication.h"
#include "tests/gui/person.h"
#include "tests/gui/testforms.h"
#include "uzorbelinge.h"

using namespace person;

namespace {

void say(const QString &line)
{
    std::fprintf(stderr, "%s\n", qPrintable(line));
}

bool answerDialog(const QString &answer)
{
    auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
    if (!box || !box->isVisible())
        return false;
    // What a person reads: the marks that keep a quoted text's direction
    // apart from the words around it show nothing.
    QString text = box->text();
    text.remove(QChar(0x2068)).remove(QChar(0x2069)).replace(QLatin1String("\r\n"), QLatin1String("|"));
    say(QStringLiteral("dialog: ") + text);
    if (answer == QLatin1String("ok"))
        clickButtonOf(*box, QStringLiteral("&OK"));
    else if (answer == QLatin1String("cancel"))
        clickButtonOf(*box, QStringLiteral("Cancel"));
    else if (answer == QLatin1String("esc"))
        QTest::keyClick(box->windowHandle(), Qt::Key_Escape);
    else if (answer == QLatin1String("enter"))
        QTest::keyClick(box->windowHandle(), Qt::Key_Return);
    else if (answer == QLatin1String("fail"))
        app::Guarded([] { throw std::runtime_error("raised while the report was shown"); });
    else if (answer == QLatin1String("fail-no-memory"))
        app::Guarded([] { throw std::bad_alloc(); });
    else
        box->close();
    return true;
}

void runStep(QWidget &window, const QString &step)
{
    const QStringList parts = step.split(u':');
    const QString &verb = parts[0];
    if (verb == QLatin1String("type"))
        typeInto(window, qPrintable(parts.value(1)), parts.mid(2).join(u':'));
    else if (verb == QLatin1String("click"))
        click(control(window, qPrintable(parts.value(1))));
    else if (verb == QLatin1String("print"))
        say(parts.value(1) + QLatin1String(" = ") + read(window, qPrintable(parts.value(1))));
    else if (verb == QLatin1String("close"))
        click(control(window, "BitBtn1"));
    else
        qFatal("unknown step %s", qPrintable(step));
}

} // namespace

int main(int argc, char *argv[])
{
    TApplication application(argc, argv);
    RequireDerivedFormResource = true;
    Application->Initialize();

    QStringList steps = QCoreApplication::arguments().mid(1);
    steps.removeIf([](const QString &a) { return a.startsWith(QLatin1String("--")); });
    if (QCoreApplication::arguments().contains(QLatin1String("--bare"))) {
        Tf_bare *bare = nullptr;
        Application->CreateForm(bare);
    } else {
        Application->CreateForm(f_zorbelinge);
    }

    // One step a tick. A click that opens the dialog waits in the dialog's
    // own loop; a timer of its own, armed before the click, answers it there.
    int next = 0;
    QTimer ticks;
    QObject::connect(&ticks, &QTimer::timeout, [&] {
        if (next >= steps.size()) {
            ticks.stop();
            return;
        }
        const QString step = steps[next++];
        if (next < steps.size() && steps[next].startsWith(QLatin1String("dialog:"))) {
            const QString answer = steps[next++].mid(7);
            auto *poll = new QTimer(&ticks);
            QObject::connect(poll, &QTimer::timeout, [poll, answer] {
                if (answerDialog(answer))
                    poll->deleteLater();
            });
            poll->start(20);
        }
        say(QStringLiteral("step ") + step);
        runStep(*f_zorbelinge, step);
    });
    ticks.start(20);

    Application->Run();
    say(QStringLiteral("ended"));
    return 0;
}

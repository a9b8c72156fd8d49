// The report of an exception that escapes a handler: the dialog, the debug
// log, and the window going on after OK. Ending the program from the dialog
// is tested on a real process (tst_process).

#include <QFile>
#include <QScopeGuard>
#include <QScreen>

#include <memory>

#include "tests/gui/person.h"
#include "tests/gui/testforms.h"
#include "tests/gui/testmain.h"

using namespace person;

namespace {

QByteArray logContents()
{
    // Entries are written by a thread of the log's own.
    Application->DebugLog().WaitWritten(5000);
    QFile file(QString::fromStdString(Application->DebugLog().FileName()));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

const QString kButtonsText = QStringLiteral("\r\n\r\nPress OK to ignore and risk data corruption.\r\n"
                                            "Press Cancel to kill the program.");

} // namespace

class ExceptionReportTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void dialog_data();
    void dialog();
    void quotedTextStandsApart_data();
    void quotedTextStandsApart();
    void longMessageIsShortenedToFitTheScreen_data();
    void longMessageIsShortenedToFitTheScreen();
    void okGoesOnAndASecondErrorShowsAgain();
    void logEntry_data();
    void logEntry();
    void exceptionOfNoStandardTypeIsUnknown();

    void controlWithAFontOfItsOwnShowsItsTextInIt();
    void handlerMissingFromTheClassIsAnError();
    void windowWithoutDescription();

private:
    // Pastes `message` into the window's field and presses the button that
    // throws it; `answer` answers the dialog. What the dialog showed.
    DialogSeen throwMessage(const QString &message, const std::function<void(QMessageBox &)> &answer);

    std::unique_ptr<Tf_throw> window_;
};

DialogSeen ExceptionReportTest::throwMessage(
    const QString &message, const std::function<void(QMessageBox &)> &answer)
{
    pasteInto(*window_, "e_message", message);
    DialogSeen seen;
    if (read(*window_, "e_message") != message)
        return seen; // not shown: the paste went wrong
    whenDialogShows(seen, answer);
    click(control(*window_, "b_throw"));
    return seen;
}

namespace {

void answerOk(QMessageBox &box)
{
    clickButtonOf(box, QStringLiteral("&OK"));
}

} // namespace

void ExceptionReportTest::init()
{
    window_ = TForm::Create<Tf_throw>();
    window_->show();
    QVERIFY(QTest::qWaitForWindowActive(window_.get()));
}

void ExceptionReportTest::cleanup()
{
    window_.reset();
}

void ExceptionReportTest::dialog_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("firstLine");
    QTest::newRow("a period is added") << "boom"
                                       << "boom.";
    QTest::newRow("a period is not doubled") << "done."
                                             << "done.";
    QTest::newRow("an empty message stays empty") << ""
                                                  << "";
    QTest::newRow("a conversion error") << "\"abc\" is an invalid integer"
                                        << "\"abc\" is an invalid integer.";
    QTest::newRow("umlauts") << "Fehler für Ampel"
                             << "Fehler für Ampel.";
    QTest::newRow("markup is text")
        << "\"<b>x</b><h1>y</h1><img src=\"/tmp/a.png\">\" is an invalid integer"
        << "\"<b>x</b><h1>y</h1><img src=\"/tmp/a.png\">\" is an invalid integer.";
    // Each line break takes a line of the screen: a few of them still fit.
    QTest::newRow("lines that fit stay whole") << "\"1\n2\r\n3\u2028\" is an invalid integer"
                                               << "\"1\n2\r\n3\u2028\" is an invalid integer.";
    QTest::newRow("a NUL does not end it") << QStringLiteral("12") + QChar(0) + QStringLiteral("34")
                                           << QStringLiteral("12") + QChar(0) + QStringLiteral("34.");
}

void ExceptionReportTest::dialog()
{
    QFETCH(QString, message);
    QFETCH(QString, firstLine);
    const DialogSeen seen = throwMessage(message, answerOk);
    QVERIFY(seen.shown);
    QCOMPARE(seen.text, firstLine + kButtonsText);
    QCOMPARE(seen.format, Qt::PlainText);
    QCOMPARE(seen.title, QStringLiteral("tst_exceptionreport")); // the executable's name
    QCOMPARE(seen.icon, QMessageBox::Critical);
    QCOMPARE(seen.buttons, (QStringList {"&OK", "Cancel"}));
    QCOMPARE(seen.defaultButton, QStringLiteral("&OK"));
}

void ExceptionReportTest::quotedTextStandsApart_data()
{
    // What the dialog holds, invisible marks included: a quoted text that
    // could turn the program's own words around it stands between a first
    // strong isolate (U+2068) and its pop (U+2069); other text is left as it is.
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("marked");
    QTest::newRow("a right-to-left override")
        << QStringLiteral("\"12\u202E\" is an invalid integer")
        << QStringLiteral("\"\u206812\u202E\u2069\" is an invalid integer.");
    QTest::newRow("a pop of an isolate it never opened")
        << QStringLiteral("\"1\u2069\u202E2\" is an invalid integer")
        << QStringLiteral("\"\u20681\u202E2\u2069\" is an invalid integer.");
    QTest::newRow("an isolate it leaves open")
        << QStringLiteral("\"\u20671\" is an invalid integer")
        << QStringLiteral("\"\u2068\u20671\u2069\u2069\" is an invalid integer.");
    QTest::newRow("Hebrew, which would turn the line")
        << QStringLiteral("\"\u05E9\u05DC\u05D5\u05DD\" is an invalid integer")
        << QStringLiteral("\"\u2068\u05E9\u05DC\u05D5\u05DD\u2069\" is an invalid integer.");
    QTest::newRow("nothing that runs right to left") << QStringLiteral("\"1e3 \u00E4\" is an invalid integer")
                                                      << QStringLiteral("\"1e3 \u00E4\" is an invalid integer.");
    QTest::newRow("nothing quoted") << "boom"
                                    << "boom.";
}

void ExceptionReportTest::quotedTextStandsApart()
{
    QFETCH(QString, message);
    QFETCH(QString, marked);
    const DialogSeen seen = throwMessage(message, answerOk);
    QVERIFY(seen.shown);
    QCOMPARE(seen.marked, marked + kButtonsText);
}

void ExceptionReportTest::longMessageIsShortenedToFitTheScreen_data()
{
    QTest::addColumn<QString>("message");
    // More than a 1280x1024 screen shows in the dialog, in a face as narrow
    // as Liberation Sans.
    QTest::newRow("3,000 numbers with blanks") << QStringLiteral("12 ").repeated(3000);
    QTest::newRow("32 KB without a blank") << QString(32 * 1024, u'7');
    QTest::newRow("lines of their own") << QStringLiteral("line\n").repeated(400);
    // However many accents pile onto one letter, the dialog lays out only a few.
    QTest::newRow("30,000 accents on one letter")
        << QStringLiteral("a") + QString(30000, QChar(0x301)) + "yz";
    // Only what is quoted gives way; the program's own words stay whole.
    QTest::newRow("100,000 lines quoted") << QStringLiteral("\"") + QStringLiteral("Zeile\n").repeated(100000)
            + QStringLiteral("\" is an invalid integer");
}

void ExceptionReportTest::longMessageIsShortenedToFitTheScreen()
{
    QFETCH(QString, message);
    const qsizetype before = logContents().size();
    const DialogSeen seen = throwMessage(message, answerOk);
    QVERIFY(seen.shown);
    QVERIFY2(window_->screen()->availableGeometry().contains(seen.frame),
        qPrintable(QStringLiteral("dialog at %1,%2 %3x%4")
                       .arg(seen.frame.x())
                       .arg(seen.frame.y())
                       .arg(seen.frame.width())
                       .arg(seen.frame.height())));
    // Both ends of the message stay, its middle gives way to "…", and the
    // buttons' explanation stands whole.
    QVERIFY(seen.text.endsWith(message.right(2) + QStringLiteral(".") + kButtonsText));
    // Of the quoted text, where the screen leaves room for any of it.
    QVERIFY(seen.text.startsWith(message.left(1)));
    QVERIFY(seen.text.at(1) == message.at(1) || seen.text.at(1) == QChar(0x2026));
    QVERIFY(seen.text.contains(QChar(0x2026)));
    QVERIFY(seen.text.size() < message.size());
    // The log keeps all of it.
    if (!Application->DebugLog().FileName().empty())
        QVERIFY(logContents().mid(before).contains(
            message.left(4000).replace(u'\n', QStringLiteral("\\n")).toUtf8()));
}

void ExceptionReportTest::okGoesOnAndASecondErrorShowsAgain()
{
    typeInto(*window_, "e_message", QStringLiteral("first"));
    for (int round = 0; round < 2; ++round) {
        DialogSeen seen;
        whenDialogShows(seen, [](QMessageBox &box) { clickButtonOf(box, QStringLiteral("&OK")); });
        click(control(*window_, "b_throw"));
        QVERIFY2(seen.shown, qPrintable(QString::number(round)));
    }
    // The window is as the handler left it and takes further clicks.
    QVERIFY(window_->isVisible());
    QVERIFY(!Application->Terminated());
    QCOMPARE(read(*window_, "e_message"), QStringLiteral("first"));
    click(control(*window_, "b_count"));
    QCOMPARE(window_->clicks, 1);
}

void ExceptionReportTest::logEntry_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QByteArray>("line");
    QTest::newRow("plain") << "logged" << QByteArray("TApplication.HandleException logged");
    QTest::newRow("a line break cannot forge a second entry")
        << "ab\nTApplication.HandleException forged"
        << QByteArray("TApplication.HandleException ab\\nTApplication.HandleException forged");
    QTest::newRow("control characters are escaped") << QStringLiteral("\x1b[31mred\tx\r") + QChar(0)
            + QChar(0x85) << QByteArray("TApplication.HandleException \\x1b[31mred\\tx\\r\\x00\\u0085");
    QTest::newRow("everything else byte for byte")
        << "\\ \"ä€\"" << QByteArray("TApplication.HandleException \\ \"\xc3\xa4\xe2\x82\xac\"");
    const QString large(6000, u'x');
    QTest::newRow("an entry beyond 4 KB") << large << "TApplication.HandleException " + large.toLatin1();
}

void ExceptionReportTest::logEntry()
{
    QFETCH(QString, message);
    QFETCH(QByteArray, line);
    if (Application->DebugLog().FileName().empty())
        QSKIP("run with --debug-log=FILE");
    const qsizetype before = logContents().size();
    const DialogSeen seen
        = throwMessage(message, [](QMessageBox &box) { QTest::keyClick(&box, Qt::Key_Return); });
    QVERIFY(seen.shown);
    QVERIFY(!Application->Terminated()); // Enter chose the default, OK

    const QByteArray entry = logContents().mid(before);
    const QList<QByteArray> lines = entry.split('\n');
    QVERIFY(lines.size() > 3);
    QCOMPARE(lines[0], line);
    QCOMPARE(entry.count("TApplication.HandleException"), line.count("TApplication.HandleException"));
    QVERIFY(lines[1].contains("Stack trace"));
    // The trace is of where the exception was raised, not of the report.
    QVERIFY2(lines[2].contains("Tf_throw::b_throwClick"), entry.constData());
}

void ExceptionReportTest::exceptionOfNoStandardTypeIsUnknown()
{
    // A handler that throws what is no std::exception: reported as every
    // other, by the only words there are for it.
    const qsizetype before = logContents().size();
    DialogSeen seen;
    whenDialogShows(seen, answerOk);
    click(control(*window_, "b_throwOther"));
    QVERIFY(seen.shown);
    QCOMPARE(seen.text, QStringLiteral("Unknown exception.") + kButtonsText);
    QCOMPARE(seen.buttons, (QStringList {"&OK", "Cancel"}));
    if (!Application->DebugLog().FileName().empty()) {
        const QList<QByteArray> lines = logContents().mid(before).split('\n');
        QVERIFY(lines.size() > 2);
        QCOMPARE(lines[0], QByteArray("TApplication.HandleException Unknown exception"));
        QVERIFY(lines[1].contains("Stack trace"));
    }
    // OK goes on, as after any other.
    QVERIFY(!Application->Terminated());
    click(control(*window_, "b_count"));
    QCOMPARE(window_->clicks, 1);
}

void ExceptionReportTest::controlWithAFontOfItsOwnShowsItsTextInIt()
{
    // Font changes are held while a form is set up; one whose font the form
    // gives and nothing changes later must still lay its text out in it.
    auto *edit = control<QLineEdit>(*window_, "e_large");
    const QFontMetrics metrics(edit->font());
    QVERIFY(metrics.height() > 2 * QFontMetrics(QApplication::font()).height());
    const int caret = edit->inputMethodQuery(Qt::ImCursorRectangle).toRect().height();
    QVERIFY2(caret >= metrics.height() * 2 / 3,
        qPrintable(QStringLiteral("caret %1 px high in a font %2 px high").arg(caret).arg(metrics.height())));
}

void ExceptionReportTest::handlerMissingFromTheClassIsAnError()
{
    try {
        (void)TForm::Create<Tf_missinghandler>();
        QFAIL("created a window whose handler does not exist");
    } catch (const EResNotFound &e) {
        QVERIFY2(QByteArray(e.what()).contains("b_nowhereClick"), e.what());
    }
}

void ExceptionReportTest::windowWithoutDescription()
{
    QVERIFY_THROWS_EXCEPTION(EResNotFound, TForm::Create<Tf_bare>());
    RequireDerivedFormResource = false;
    const auto restore = qScopeGuard([] { RequireDerivedFormResource = true; });
    auto bare = TForm::Create<Tf_bare>();
    QVERIFY(bare);
}

ZORBELINGE_TEST_MAIN(ExceptionReportTest)
#include "tst_exceptionreport.moc"

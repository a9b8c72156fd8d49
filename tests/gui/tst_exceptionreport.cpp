// The report of an exception that escapes a handler: the dialog, the debug
// log, and the window going on after OK. Ending the program from the dialog
// is tested on a real process (tst_process).

#include <QFile>

#include <memory>

#include "person.h"
#include "testforms.h"
#include "testmain.h"

using namespace person;

namespace {

QByteArray logContents()
{
    QFile file(QString::fromStdString(Application->DebugLog().FileName()));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class ExceptionReportTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void dialog_data();
    void dialog();
    void okGoesOnAndASecondErrorShowsAgain();
    void logGetsALineAndABackTrace();

    void handlerMissingFromTheClassIsAnError();
    void windowWithoutDescription();

private:
    std::unique_ptr<Tf_throw> window_;
};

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
}

void ExceptionReportTest::dialog()
{
    QFETCH(QString, message);
    QFETCH(QString, firstLine);
    typeInto(*window_, "e_message", message);
    DialogSeen seen;
    whenDialogShows(seen, [](QMessageBox &box) { clickButtonOf(box, QStringLiteral("&OK")); });
    click(control(*window_, "b_throw"));

    QVERIFY(seen.shown);
    QCOMPARE(seen.text,
        firstLine
            + QStringLiteral("\r\n\r\nPress OK to ignore and risk data corruption.\r\n"
                             "Press Cancel to kill the program."));
    QCOMPARE(seen.title, QStringLiteral("tst_exceptionreport")); // the executable's name
    QCOMPARE(seen.icon, QMessageBox::Critical);
    QCOMPARE(seen.buttons, (QStringList {"&OK", "Cancel"}));
    QCOMPARE(seen.defaultButton, QStringLiteral("&OK"));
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

void ExceptionReportTest::logGetsALineAndABackTrace()
{
    if (Application->DebugLog().FileName().empty())
        QSKIP("run with --debug-log=FILE");
    const qsizetype before = logContents().size();
    typeInto(*window_, "e_message", QStringLiteral("logged"));
    DialogSeen seen;
    whenDialogShows(seen, [](QMessageBox &box) { QTest::keyClick(&box, Qt::Key_Return); });
    click(control(*window_, "b_throw"));
    QVERIFY(seen.shown);
    QVERIFY(!Application->Terminated()); // Enter chose the default, OK

    const QList<QByteArray> lines = logContents().mid(before).split('\n');
    QVERIFY(lines.size() > 3);
    QCOMPARE(lines[0], QByteArray("TApplication.HandleException logged"));
    QVERIFY(lines[1].contains("Stack trace"));
    QVERIFY2(lines.mid(2).join('\n').contains("TApplication::HandleException"), lines.join('\n'));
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
    auto bare = TForm::Create<Tf_bare>();
    RequireDerivedFormResource = true;
    QVERIFY(bare);
}

ZORBELINGE_TEST_MAIN(ExceptionReportTest)
#include "tst_exceptionreport.moc"

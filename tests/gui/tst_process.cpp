// The program as a whole process: how it ends from the error dialog, its exit
// code, its debug log, and how it fails to start.

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

struct Run
{
    int exitCode = -1;
    QProcess::ExitStatus status = QProcess::CrashExit;
    QString out;
    QString err;
};

Run run(const QString &program, const QStringList &arguments, QProcessEnvironment environment,
    const QString &workingDirectory = {})
{
    QProcess process;
    process.setProcessEnvironment(environment);
    if (!workingDirectory.isEmpty())
        process.setWorkingDirectory(workingDirectory);
    process.start(program, arguments);
    Run result;
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
    }
    result.exitCode = process.exitCode();
    result.status = process.exitStatus();
    result.out = QString::fromUtf8(process.readAllStandardOutput());
    result.err = QString::fromUtf8(process.readAllStandardError());
    return result;
}

QProcessEnvironment offscreen()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.remove("zorbelinge_debuglog");
    return environment;
}

Run drive(const QStringList &arguments, QProcessEnvironment environment = offscreen(),
    const QString &workingDirectory = {})
{
    return run(QStringLiteral(DRIVER), arguments, environment, workingDirectory);
}

QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

const QStringList badInput {"type:e_summe:abc", "click:b_summen", "dialog:ok", "close"};

} // namespace

class ProcessTest : public QObject
{
    Q_OBJECT

private slots:
    void endsFromTheDialog_data();
    void endsFromTheDialog();
    void okGoesOn();

    void debugLog_data();
    void debugLog();
    void debugLogAppends();
    void debugLogThatCannotBeOpened();

    void windowWithoutDescriptionFailsToStart();
    void noDisplay();
};

void ProcessTest::endsFromTheDialog_data()
{
    QTest::addColumn<QString>("answer");
    QTest::newRow("Cancel") << "dialog:cancel";
    QTest::newRow("Esc") << "dialog:esc";
    QTest::newRow("the dialog's close box") << "dialog:close";
}

void ProcessTest::endsFromTheDialog()
{
    QFETCH(QString, answer);
    const Run r = drive({"type:e_summe:x", "click:b_summen", answer, "type:e_fakult:5", "click:b_fakultaet",
        "print:e_fakult_aus"});
    QCOMPARE(r.status, QProcess::NormalExit);
    QCOMPARE(r.exitCode, 0);
    QVERIFY2(r.out.contains("dialog: \"x\" is an invalid integer.||Press OK to ignore and risk data "
                            "corruption.|Press Cancel to kill the program."),
        qPrintable(r.out));
    // Nothing after the answer is handled, and the program winds down normally.
    QVERIFY2(!r.out.contains("step type:e_fakult"), qPrintable(r.out));
    QVERIFY2(r.out.endsWith("ended\n"), qPrintable(r.out));
}

void ProcessTest::okGoesOn()
{
    const Run r = drive({"type:e_summe:abc", "print:e_summe_aus", "click:b_summen", "dialog:ok",
        "print:e_summe_aus", "type:e_summe:10", "click:b_summen", "print:e_summe_aus", "close"});
    QCOMPARE(r.exitCode, 0);
    QVERIFY2(r.out.contains("dialog: \"abc\" is an invalid integer.|"), qPrintable(r.out));
    QVERIFY2(r.out.contains("e_summe_aus = 0\nstep type:e_summe:10"), qPrintable(r.out));
    QVERIFY2(r.out.contains("e_summe_aus = 55\n"), qPrintable(r.out));
    QVERIFY(r.out.endsWith("ended\n"));
}

void ProcessTest::debugLog_data()
{
    QTest::addColumn<QStringList>("arguments"); // FILE stands for the log's path
    QTest::addColumn<QString>("variable"); // the environment variable's value
    QTest::addColumn<bool>("relative"); // FILE is given relative to the working folder

    QTest::newRow("by argument") << QStringList {"--debug-log=FILE"} << "" << false;
    QTest::newRow("by environment variable") << QStringList {} << "FILE" << false;
    QTest::newRow("the last argument wins")
        << QStringList {"--debug-log=elsewhere.log", "--debug-log=FILE"} << "" << false;
    QTest::newRow("the argument beats the variable")
        << QStringList {"--debug-log=FILE"} << "elsewhere.log" << false;
    QTest::newRow("a relative name is taken from the working folder")
        << QStringList {"--debug-log=FILE"} << "" << true;
}

void ProcessTest::debugLog()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, variable);
    QFETCH(bool, relative);

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString log = folder.filePath("debug.log");
    const QString name = relative ? QStringLiteral("debug.log") : log;
    QProcessEnvironment environment = offscreen();
    if (!variable.isEmpty())
        environment.insert("zorbelinge_debuglog", variable == "FILE" ? name : variable);
    arguments.replaceInStrings("FILE", name);

    const Run r = drive(arguments + badInput, environment, folder.path());
    QCOMPARE(r.exitCode, 0);
    const QList<QByteArray> lines = contents(log).split('\n');
    QVERIFY2(lines.size() > 2, qPrintable(r.out + r.err));
    QCOMPARE(lines[0], QByteArray("TApplication.HandleException \"abc\" is an invalid integer"));
    QVERIFY(lines[1].contains("Stack trace"));
    QVERIFY2(lines[2].contains("#0"), lines[2]);
    QVERIFY(!QFile::exists(folder.filePath("elsewhere.log")));
    QVERIFY(!r.out.contains("HandleException"));
}

void ProcessTest::debugLogAppends()
{
    QTemporaryDir folder;
    const QString log = folder.filePath("debug.log");
    {
        QFile file(log);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("earlier line\n");
    }
    QCOMPARE(drive(QStringList {"--debug-log=" + log} + badInput).exitCode, 0);
    QCOMPARE(drive(QStringList {"--debug-log=" + log} + badInput).exitCode, 0);
    const QByteArray text = contents(log);
    QVERIFY(text.startsWith("earlier line\nTApplication.HandleException "));
    QCOMPARE(text.count("TApplication.HandleException \"abc\" is an invalid integer\n"), 2);
}

void ProcessTest::debugLogThatCannotBeOpened()
{
    QTemporaryDir folder;
    // A folder cannot be opened as the log: one warning, and the report goes on.
    const Run r = drive(QStringList {"--debug-log=" + folder.path()} + badInput
        + QStringList {"type:e_summe:y", "click:b_summen", "dialog:ok"});
    QCOMPARE(r.status, QProcess::NormalExit);
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.err.count("cannot open the debug log"), 1);
    QVERIFY2(r.out.contains("TApplication.HandleException \"abc\" is an invalid integer"), qPrintable(r.out));
}

void ProcessTest::windowWithoutDescriptionFailsToStart()
{
    const Run r = drive({"--bare"});
    QCOMPARE(r.status, QProcess::NormalExit);
    QVERIFY(r.exitCode != 0);
    QVERIFY2(r.err.contains("Form resource Tf_bare not found"), qPrintable(r.err));
    QVERIFY(!r.out.contains("ended"));
}

void ProcessTest::noDisplay()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(name);
    const Run r = run(QStringLiteral(PROGRAM), {}, environment);
    QCOMPARE(r.status, QProcess::NormalExit);
    QCOMPARE(r.exitCode, 1);
    QCOMPARE(r.err.count('\n'), 1);
    QVERIFY2(r.err.contains("no display"), qPrintable(r.err));
}

QTEST_GUILESS_MAIN(ProcessTest)
#include "tst_process.moc"

// The program as a whole process: how it ends from the error dialog, its exit
// code, its debug log, and how it fails to start.

#include <QDir>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <functional>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct Run
{
    int exitCode = -1;
    QProcess::ExitStatus status = QProcess::CrashExit;
    QString out;
    QString err;
};

// What to do in the started process before the program runs.
using ChildSetup = std::function<void()>;

Run run(const QString &program, const QStringList &arguments, QProcessEnvironment environment,
    const QString &workingDirectory = {}, const ChildSetup &setup = {})
{
    QProcess process;
    process.setProcessEnvironment(environment);
    if (setup)
        process.setChildProcessModifier(setup);
    if (!workingDirectory.isEmpty())
        process.setWorkingDirectory(workingDirectory);
    process.start(program, arguments);
    Run result;
    if (!process.waitForStarted(60000)) {
        // QProcess tells of a program it never started as of one that ended
        // normally with exit code 0: that must not pass for the program's end.
        QTest::qFail(qPrintable(program + QStringLiteral(" did not start: ") + process.errorString()),
            __FILE__, __LINE__);
        result.err = process.errorString();
        return result;
    }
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
    const QString &workingDirectory = {}, const ChildSetup &setup = {})
{
    return run(QStringLiteral(DRIVER), arguments, environment, workingDirectory, setup);
}

// Standard output becomes a pipe whose reader has gone: what `zorbelinge |
// true` gives once `true` has ended. Writing to it raises SIGPIPE, whose
// default is to end the process.
void closeStandardOutput()
{
    int ends[2];
    if (::pipe(ends) != 0)
        ::_exit(90);
    ::close(ends[0]);
    ::dup2(ends[1], STDOUT_FILENO);
    ::close(ends[1]);
    std::signal(SIGPIPE, SIG_DFL);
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
    void initTestCase();

    void endsFromTheDialog_data();
    void endsFromTheDialog();
    void okGoesOn();
    void reportThatFailsEndsAtOnce_data();
    void reportThatFailsEndsAtOnce();

    void debugLog_data();
    void debugLog();
    void debugLogAppends();
    void debugLogThatCannotBeOpened();
    void debugLogNeverStopsTheProgram_data();
    void debugLogNeverStopsTheProgram();

    void traceCannotForgeEntries();
    void noThreadToBeHad();

    void windowWithoutDescriptionFailsToStart();
    void noDisplay_data();
    void noDisplay();
};

void ProcessTest::initTestCase()
{
    // Under an emulator of another processor (qemu-user, which runs a cross
    // build's tests), this test runs emulated too, and the emulator may not
    // do what QProcess asks of the system to start a program: qemu-user 7.2
    // refuses clone() with CLONE_PIDFD. Where it cannot, no case can run,
    // and all are skipped for that reason; anywhere else a program that does
    // not start fails its case.
    const QString emulator = qEnvironmentVariable("ZORBELINGE_EMULATOR");
    if (emulator.isEmpty())
        return;
    QProcess probe;
    probe.setProcessEnvironment(offscreen());
    probe.start(QStringLiteral(DRIVER), {"close"});
    if (!probe.waitForStarted(60000))
        QSKIP(qPrintable("the emulator " + emulator + " cannot start a program for this test: "
            + probe.errorString()));
    QVERIFY(probe.waitForFinished(60000));
}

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
    QVERIFY2(r.err.contains("dialog: \"x\" is an invalid integer.||Press OK to ignore and risk data "
                            "corruption.|Press Cancel to kill the program."),
        qPrintable(r.err));
    // Nothing after the answer is handled, and the program winds down normally.
    QVERIFY2(!r.err.contains("step type:e_fakult"), qPrintable(r.err));
    QVERIFY2(r.err.endsWith("ended\n"), qPrintable(r.err));
}

void ProcessTest::okGoesOn()
{
    const Run r = drive({"type:e_summe:abc", "print:e_summe_aus", "click:b_summen", "dialog:ok",
        "print:e_summe_aus", "type:e_summe:10", "click:b_summen", "print:e_summe_aus", "close"});
    QCOMPARE(r.exitCode, 0);
    QVERIFY2(r.err.contains("dialog: \"abc\" is an invalid integer.|"), qPrintable(r.err));
    QVERIFY2(r.err.contains("e_summe_aus = 0\nstep type:e_summe:10"), qPrintable(r.err));
    QVERIFY2(r.err.contains("e_summe_aus = 55\n"), qPrintable(r.err));
    QVERIFY(r.err.endsWith("ended\n"));
}

void ProcessTest::reportThatFailsEndsAtOnce_data()
{
    QTest::addColumn<QString>("fault"); // what goes wrong while the dialog is up
    QTest::addColumn<QString>("said");
    QTest::newRow("an error") << "dialog:fail"
                              << "raised while the report was shown";
    QTest::newRow("no memory left") << "dialog:fail-no-memory"
                                    << "out of memory";
}

void ProcessTest::reportThatFailsEndsAtOnce()
{
    QFETCH(QString, fault);
    QFETCH(QString, said);
    const Run r = drive({"type:e_summe:x", "click:b_summen", fault, "close"});
    QCOMPARE(r.status, QProcess::NormalExit);
    QCOMPARE(r.exitCode, 3);
    QVERIFY2(r.err.contains("dialog: \"x\" is an invalid integer."), qPrintable(r.err));
    // One line, the last: nothing of the program runs after it.
    QVERIFY2(r.err.endsWith("zorbelinge: cannot show the error report: " + said + "\n"), qPrintable(r.err));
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
    // Where the error was raised, and the handler that called it.
    QVERIFY2(lines[2].contains("#0") && lines[2].contains("StrToInt"), lines[2]);
    QVERIFY2(lines[3].contains("Tf_zorbelinge::b_summenClick"), lines[3]);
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

namespace {

enum class LogFault { FifoWithoutReader, ClosedStandardOutput, FullDisk };

} // namespace

void ProcessTest::debugLogNeverStopsTheProgram_data()
{
    QTest::addColumn<LogFault>("fault");
    QTest::addColumn<QString>("said"); // what standard error says of the lost entries
    QTest::newRow("a FIFO nobody reads") << LogFault::FifoWithoutReader << "were not written";
    QTest::newRow("a closed standard output")
        << LogFault::ClosedStandardOutput << "entries of the debug log (standard output) are lost";
    QTest::newRow("a full disk") << LogFault::FullDisk
                                 << "entries of the debug log /dev/full are lost: No space left on device";
}

void ProcessTest::debugLogNeverStopsTheProgram()
{
    QFETCH(LogFault, fault);
    QFETCH(QString, said);
    QTemporaryDir folder;
    QStringList arguments;
    ChildSetup setup;
    switch (fault) {
    case LogFault::FifoWithoutReader: {
        const QString fifo = folder.filePath("fifo");
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        arguments << "--debug-log=" + fifo;
        break;
    }
    case LogFault::ClosedStandardOutput:
        setup = closeStandardOutput;
        break;
    case LogFault::FullDisk:
        arguments << "--debug-log=/dev/full";
        break;
    }
    // Two errors: the program goes on after the first, ends from the second.
    const Run r = drive(arguments
            + QStringList {"type:e_summe:x", "click:b_summen", "dialog:ok", "type:e_fibo:y", "click:b_fibo",
                "dialog:cancel"},
        offscreen(), {}, setup);
    QCOMPARE(r.status, QProcess::NormalExit);
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.err.count("dialog: \""), 2);
    QVERIFY2(r.err.contains("ended\n"), qPrintable(r.err));
    // Said once, not once an entry.
    QVERIFY2(r.err.count(said) == 1, qPrintable(r.err));
}

void ProcessTest::traceCannotForgeEntries()
{
    // The trace names the program's file as it was started, which whoever
    // starts it chooses: here a name with a line break and the start of a
    // forged entry in it.
    QTemporaryDir folder;
    const QString forger = folder.filePath("zorb\nTApplication.HandleException \"forged\"");
    QVERIFY(QFile::link(QStringLiteral(DRIVER), forger));
    const QString log = folder.filePath("debug.log");
    const Run r = run(forger,
        {"--debug-log=" + log, "type:e_summe:x", "click:b_summen", "dialog:ok", "click:b_fakultaet",
            "type:e_fibo:y", "click:b_fibo", "dialog:ok", "click:b_summen", "dialog:ok", "close"},
        offscreen());
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.err.count("dialog: \""), 3);
    const QByteArray text = contents(log);
    QCOMPARE(text.count("\nTApplication.HandleException")
            + (text.startsWith("TApplication.HandleException") ? 1 : 0),
        3);
    QVERIFY2(text.contains("zorb\\nTApplication.HandleException \"forged\""), text.constData());
}

void ProcessTest::noThreadToBeHad()
{
    // A process limit that leaves no thread to be had: as root, whom no such
    // limit binds, the program runs as a user of its own. Not nobody: the
    // limit counts every process and thread of the user, and where setuid()
    // finds it exceeded by others of that user (a second copy of this test
    // among them), the exec() that follows fails (exit code 255). A user id
    // made of this test's process id is held by no other process. The log is
    // written without a thread of its own, the dialog comes, and the end is
    // clean.
    if (const QString emulator = qEnvironmentVariable("ZORBELINGE_EMULATOR"); !emulator.isEmpty())
        QSKIP(qPrintable("the emulator " + emulator
            + " runs threads of its own in the program's process, for which the limit leaves none"));
    const uid_t ownUser = 2'000'000'000 + static_cast<uid_t>(::getpid());
    QTemporaryDir folder;
    QVERIFY(QFile::setPermissions(folder.path(),
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadOther
            | QFileDevice::WriteOther | QFileDevice::ExeOther));
    // That user may not reach the build's folder (a clone in a home folder
    // of mode 700), so the program runs from a copy in the test's folder,
    // which every user may enter. It needs nothing else of the build.
    const QString program = folder.filePath("zorbelinge");
    QVERIFY(QFile::copy(QStringLiteral(DRIVER), program));
    QVERIFY(QFile::setPermissions(program,
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadOther
            | QFileDevice::ExeOther));
    const QByteArray programFile = QFile::encodeName(program);
    const QString log = folder.filePath("debug.log");
    QProcessEnvironment environment = offscreen();
    environment.insert("ASAN_OPTIONS", "detect_leaks=0"); // the leak check needs a thread of its own
    const Run r = run(program,
        {"--debug-log=" + log, "type:e_summe:x", "click:b_summen", "dialog:ok", "type:e_fibo:y",
            "click:b_fibo", "dialog:cancel"},
        environment, folder.path(), [ownUser, programFile] {
            const rlimit none {1, 1};
            if (::setrlimit(RLIMIT_NPROC, &none) != 0)
                ::_exit(91);
            if (::getuid() == 0 && (::setgid(ownUser) != 0 || ::setuid(ownUser) != 0))
                ::_exit(92);
            if (::access(programFile.constData(), X_OK) != 0)
                ::_exit(93);
        });
    QVERIFY2(r.exitCode != 93, qPrintable("the user the test runs the program as cannot reach " + program));
    QCOMPARE(r.status, QProcess::NormalExit);
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.err.count("dialog: \""), 2);
    QVERIFY2(r.err.endsWith("ended\n"), qPrintable(r.err));
    QCOMPARE(contents(log).count("TApplication.HandleException"), 2);
}

void ProcessTest::windowWithoutDescriptionFailsToStart()
{
    const Run r = drive({"--bare"});
    QCOMPARE(r.status, QProcess::NormalExit);
    QVERIFY(r.exitCode != 0);
    QVERIFY2(r.err.contains("Form resource Tf_bare not found"), qPrintable(r.err));
    QVERIFY(!r.err.contains("ended"));
}

void ProcessTest::noDisplay_data()
{
    QTest::addColumn<QString>("display");
    QTest::addColumn<QString>("wayland");
    QTest::addColumn<bool>("runtimeFolder"); // XDG_RUNTIME_DIR, as a desktop session has one
    QTest::addColumn<QString>("platform"); // QT_QPA_PLATFORM
    QTest::addColumn<QString>("said"); // what the one line says
    // An X display number that no server holds.
    int unused = 90;
    while (QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(unused)))
        ++unused;
    const QString none = QStringLiteral("no display to show the window on");
    QTest::newRow("no display named") << QString() << QString() << true << QString() << none;
    QTest::newRow("a display that does not answer")
        << QStringLiteral(":%1").arg(unused) << QString() << true << QString() << none;
    QTest::newRow("a Wayland display that does not answer")
        << QString() << QStringLiteral("wayland-nowhere") << true << QString() << none;
    QTest::newRow("a Wayland display, and no runtime folder")
        << QString() << QStringLiteral("wayland-nowhere") << false << QString() << none;
    // A display that takes the connection and then says nothing, as a
    // stopped X server does: an X display over TCP whose port listens.
    QTest::newRow("a display that never answers")
        << QStringLiteral("LISTENING") << QString() << true << QString() << QStringLiteral("does not answer");
    QTest::newRow("a platform that is not there")
        << QString() << QString() << true << QStringLiteral("bogus")
        << QStringLiteral("there is no platform plugin \"bogus\"; there are: ");
}

void ProcessTest::noDisplay()
{
    QFETCH(QString, display);
    QFETCH(QString, wayland);
    QFETCH(bool, runtimeFolder);
    QFETCH(QString, platform);
    QFETCH(QString, said);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name :
        {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_SESSION_TYPE", "XDG_RUNTIME_DIR"})
        environment.remove(name);
    int listening = -1;
    const auto closeListening = qScopeGuard([&listening] {
        if (listening >= 0)
            ::close(listening);
    });
    if (display == QLatin1String("LISTENING")) {
        listening = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        QVERIFY(listening >= 0);
        // The ports of X displays over TCP begin at 6000.
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        int number = 50;
        for (; number < 200; ++number) {
            address.sin_port = htons(static_cast<std::uint16_t>(6000 + number));
            if (::bind(listening, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0)
                break;
        }
        QVERIFY(number < 200);
        QCOMPARE(::listen(listening, 4), 0);
        display = QStringLiteral("127.0.0.1:%1").arg(number);
    }
    if (!display.isEmpty())
        environment.insert("DISPLAY", display);
    QTemporaryDir runtime;
    if (runtimeFolder)
        environment.insert("XDG_RUNTIME_DIR", runtime.path());
    if (!wayland.isEmpty()) {
        environment.insert("WAYLAND_DISPLAY", wayland);
        environment.insert("XDG_SESSION_TYPE", "wayland");
    }
    if (!platform.isEmpty())
        environment.insert("QT_QPA_PLATFORM", platform);
    const Run r = run(QStringLiteral(PROGRAM), {}, environment);
    QCOMPARE(r.status, QProcess::NormalExit);
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.count('\n') == 1, qPrintable(r.err));
    QVERIFY2(r.err.contains(said), qPrintable(r.err));
    if (!platform.isEmpty())
        QVERIFY2(r.err.contains("offscreen"), qPrintable(r.err));
}

QTEST_GUILESS_MAIN(ProcessTest)
#include "tst_process.moc"

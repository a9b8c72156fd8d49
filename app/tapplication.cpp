#include "app/tapplication.h"

#include <QApplication>
#include <QDir>
#include <QIcon>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <utility>

#if defined(ZORBELINGE_FONTCONFIG)
#include <fontconfig/fontconfig.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#endif

#include "app/backtrace.h"
#include "app/exceptiondialog.h"
#include "app/pngicon.h"
#include "support/exception.h"

TApplication *Application = nullptr;

namespace {

// The executable's name without directory and extension, from the command
// line: the log needs it before the toolkit is up.
std::string ExecutableNameOf(int argc, char **argv)
{
    if (argc < 1 || !argv[0] || !*argv[0])
        return "zorbelinge";
    return std::filesystem::path(argv[0]).stem().string();
}

// The whole message of an exception. The program's own exceptions may hold
// NUL bytes, which would end what() early.
std::string MessageOf(const std::exception &e)
{
    if (const auto *own = dynamic_cast<const Exception *>(&e))
        return own->Message();
    return e.what();
}

// While the toolkit comes up, its messages are held back: where it cannot
// reach the window system it would abort with a trace and a page of advice;
// the program says so in one line instead and ends with exit code 1.
struct StartupMessages
{
    struct Held
    {
        QtMsgType type;
        QByteArray category;
        QString text;
    };

    static inline const char *program = "zorbelinge";
    static inline std::vector<Held> *held = nullptr;

    static void Handle(QtMsgType type, const QMessageLogContext &context, const QString &text)
    {
        if (type == QtFatalMsg) {
            if (text.contains(QLatin1String("platform plugin"))) {
                QByteArray where = qgetenv("DISPLAY");
                if (where.isEmpty())
                    where = qgetenv("WAYLAND_DISPLAY");
                std::fprintf(stderr,
                    "%s: no display to show the window on%s%s; start it from a desktop session "
                    "(or set DISPLAY, e.g. run it under xvfb-run)\n",
                    program, where.isEmpty() ? "" : ": cannot connect to ", where.constData());
            } else {
                std::fprintf(stderr, "%s: cannot start: %s\n", program,
                    qPrintable(text.section(u'\n', 0, 0)));
            }
            std::fflush(stderr);
            std::_Exit(EXIT_FAILURE);
        }
        held->push_back({type, context.category, text});
    }
};

// Brings the toolkit up. Where it finds its fonts through fontconfig, the
// first text measured would bring fontconfig up: it reads some thirty
// configuration files and its cache, a third of the program's start. That
// needs nothing of the toolkit, so it is done on a thread of its own while
// the toolkit connects to the display, which needs no fonts; the toolkit's
// first font waits for it. The program's few threads share one memory arena:
// one of its own for the thread would hold on to a fifth of a megabyte that
// the program could have used again.
std::unique_ptr<QApplication> StartToolkit(int &argc, char **argv)
{
#if defined(ZORBELINGE_FONTCONFIG)
#if defined(__GLIBC__)
    mallopt(M_ARENA_MAX, 1);
#endif
    std::thread fonts([] { FcInit(); });
    auto app = std::make_unique<QApplication>(argc, argv);
    fonts.join();
    return app;
#else
    return std::make_unique<QApplication>(argc, argv);
#endif
}

} // namespace

TApplication::TApplication(int &argc, char **argv)
    : argc_(argc), argv_(argv), name_(ExecutableNameOf(argc, argv)), debugLog_({argv, argv + argc}, name_)
{
    Application = this;
    SetExceptionHandler(this);
}

TApplication::~TApplication()
{
    // Windows first, then the toolkit; the log last, so that nothing said on
    // the way out is lost.
    forms_.clear();
    if (app_)
        app_->removeEventFilter(this);
    app_.reset();
    debugLog_.Close();
    SetExceptionHandler(nullptr);
    Application = nullptr;
}

void TApplication::Initialize()
{
    std::vector<StartupMessages::Held> held;
    StartupMessages::program = name_.c_str();
    StartupMessages::held = &held;
    const QtMessageHandler previous = qInstallMessageHandler(StartupMessages::Handle);
    app_ = StartToolkit(argc_, argv_);
    qInstallMessageHandler(previous);
    StartupMessages::held = nullptr;
    for (const StartupMessages::Held &message : held) {
        const QMessageLogContext context(nullptr, 0, nullptr, message.category.constData());
        qt_message_output(message.type, context, message.text);
    }

    // The sizes a title bar and a task bar show, as the resources carry them;
    // the desktop finds the larger ones among the installed icons.
    QStringList pictures;
    const QDir sizes(QStringLiteral(":/appicon"));
    for (const QString &file : sizes.entryList())
        pictures << sizes.filePath(file);
    QApplication::setWindowIcon(PngIcon(pictures));
    // Where the desktop takes the icon from the program's desktop entry.
    QGuiApplication::setDesktopFileName(Title());
}

void TApplication::AddForm(std::unique_ptr<TForm> form)
{
    if (!mainForm_)
        mainForm_ = form.get();
    forms_.push_back(std::move(form));
}

void TApplication::StartupFailed(const std::exception &e)
{
    const std::string message = MessageOf(e);
    std::fprintf(stderr, "%s: cannot start: %s\n", name_.c_str(), EscapeControls(message).c_str());
    debugLog_.Write("TApplication.CreateForm " + EscapeControls(message) + '\n');
    debugLog_.Close();
    std::exit(EXIT_FAILURE);
}

void TApplication::Run()
{
    if (!mainForm_)
        return;
    mainForm_->show();
    QApplication::exec();
}

QString TApplication::Title() const
{
    return QString::fromLocal8Bit(name_);
}

void TApplication::HandleException(const std::exception &e) noexcept
{
    try {
        debugLog_.Write("TApplication.HandleException " + EscapeControls(MessageOf(e)) + '\n' + BackTraceOf(e)
            + '\n');
        ShowException(e);
    } catch (...) {
        // Nothing is left to report it to; the program goes on.
    }
}

void TApplication::ShowException(const std::exception &e)
{
    const std::string message = MessageOf(e);
    if (!ShowExceptionDialog(Title(), QString::fromUtf8(message.data(), static_cast<qsizetype>(message.size())),
            mainForm_))
        Terminate();
}

void TApplication::Terminate()
{
    // End at once: from here no event reaches anyone, the loop returns and
    // the process winds down as at a normal end. Nothing may unwind through
    // the toolkit's frames, so this is not done by throwing.
    terminated_ = true;
    app_->installEventFilter(this);
    QCoreApplication::exit(0);
}

bool TApplication::eventFilter(QObject *, QEvent *)
{
    return terminated_;
}

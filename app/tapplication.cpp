#include "app/tapplication.h"

#include <QApplication>
#include <QDir>
#include <QIcon>

#include <cstdio>
#include <cstdlib>
#include <new>
#include <utility>

#include "app/form/formaccessible.h"
#include "app/log/backtrace.h"
#include "app/log/escapecontrols.h"
#include "app/page/pageconsole.h"
#include "app/page/pagemirror.h"
#include "app/process/process.h"
#include "app/properties/pngicon.h"
#include "app/report/exceptiondialog.h"
#include "app/start/eventloop.h"
#include "app/start/toolkitstart.h"
#include "support/exception.h"

TApplication *Application = nullptr;

namespace {

// The whole message of an exception. The program's own exceptions may hold
// NUL bytes, which would end what() early.
std::string MessageOf(const std::exception &e)
{
    if (const auto *own = dynamic_cast<const Exception *>(&e))
        return own->Message();
    return e.what();
}

} // namespace

// Once the user has ended the program from the dialog, no event reaches
// anyone any more: the loop returns and the process winds down.
class TApplication::EndFilter final : public QObject
{
public:
    bool eventFilter(QObject *, QEvent *) noexcept override { return true; }
};

TApplication::TApplication(int &argc, char **argv)
    : argc_(argc),
      argv_(argv),
      // Before anything opens a file.
      commandLine_((app::PrepareProcess(), app::CommandLine(argc, argv))),
      name_(app::ExecutableName(commandLine_)),
      debugLog_(commandLine_, name_)
{
    Application = this;
    app::SetExceptionHandler(this);
}

TApplication::~TApplication()
{
    // Windows first, then the toolkit; the log last, so that nothing said on
    // the way out is lost.
    forms_.clear();
    if (toolkit_ && endFilter_)
        toolkit_->removeEventFilter(endFilter_.get());
    toolkit_.reset();
    debugLog_.Close();
    app::SetExceptionHandler(nullptr);
    Application = nullptr;
}

void TApplication::Initialize()
{
    app::PreparePageInput();
    toolkit_ = app::StartToolkit(argc_, argv_, name_);
    app::InstallFormAccessibility();
    app::QuietPageConsole();
    app::MirrorWindowsIntoPage();

    // The sizes a title bar and a task bar show, as the resources carry them;
    // the desktop finds the larger ones among the installed icons.
    QStringList pictures;
    const QDir sizes(QStringLiteral(":/appicon"));
    for (const QString &file : sizes.entryList())
        pictures << sizes.filePath(file);
    QApplication::setWindowIcon(app::PngIcon(pictures));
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
    const std::string message = app::EscapeControls(MessageOf(e));
    std::fprintf(stderr, "%s: cannot start: %s\n", name_.c_str(), message.c_str());
    debugLog_.Write("TApplication.CreateForm " + message + '\n');
    debugLog_.Close();
    std::exit(EXIT_FAILURE);
}

void TApplication::Run()
{
    if (!mainForm_)
        return;
    mainForm_->show();
    app::RunEventLoop();
}

QString TApplication::Title() const
{
    return QString::fromStdString(name_);
}

void TApplication::HandleException(const std::exception &e) noexcept
{
    // An exception while the report is being made (the dialog is up) means
    // the report itself failed.
    if (reporting_)
        ReportFailed(e);
    reporting_ = true;
    try {
        debugLog_.Write("TApplication.HandleException " + app::EscapeControls(MessageOf(e)) + '\n'
            + app::BackTraceOf(e) + '\n');
        if (toolkit_)
            ShowException(e);
    } catch (const std::exception &failure) {
        ReportFailed(failure);
    } catch (...) {
        ReportFailed(std::bad_exception());
    }
    reporting_ = false;
}

void TApplication::ReportFailed(const std::exception &e) noexcept
{
    // The toolkit may have been left half-way through making the dialog:
    // nothing of it may run any more, and nothing may be allocated.
    const bool noMemory = dynamic_cast<const std::bad_alloc *>(&e) != nullptr;
    app::WriteStandardError(name_);
    app::WriteStandardError(": cannot show the error report: ");
    app::WriteStandardError(noMemory ? "out of memory" : e.what());
    app::WriteStandardError("\n");
    app::EndProcessNow(kReportFailedExitCode);
}

void TApplication::ShowException(const std::exception &e)
{
    const std::string message = MessageOf(e);
    app::ShowExceptionDialog(Title(),
        QString::fromUtf8(message.data(), static_cast<qsizetype>(message.size())), mainForm_,
        [this](bool ok) {
            if (!ok)
                Terminate();
        });
}

void TApplication::Terminate()
{
    // End at once: from here no event reaches anyone, the loop returns and
    // the process winds down as at a normal end (a web page's program ends
    // right here, app/start/eventloop.h). Nothing may unwind through the
    // toolkit's frames, so this is not done by throwing.
    terminated_ = true;
    endFilter_ = std::make_unique<EndFilter>();
    toolkit_->installEventFilter(endFilter_.get());
    app::EndEventLoop(0);
}

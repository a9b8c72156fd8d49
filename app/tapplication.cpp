#include "tapplication.h"

#include <QApplication>
#include <QFileInfo>
#include <QIcon>
#include <QMessageBox>
#include <QPushButton>

#include <cstdio>
#include <cstdlib>

bool RequireDerivedFormResource = false;
TApplication *Application = nullptr;

namespace {

std::vector<std::string> ArgumentsOf(int argc, char **argv)
{
    return {argv, argv + argc};
}

// The executable's name without directory and extension, from the command
// line: the log needs it before the toolkit is up.
std::string ExecutableNameOf(int argc, char **argv)
{
    if (argc < 1 || !argv[0])
        return "zorbelinge";
    return QFileInfo(QString::fromLocal8Bit(argv[0])).completeBaseName().toLocal8Bit().toStdString();
}

// Without a display the toolkit would abort with a trace; say it plainly.
bool DisplayMissing()
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN) && !defined(Q_OS_ANDROID)
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (!platform.isEmpty() && !platform.startsWith("xcb"))
        return false; // another platform, which speaks for itself
    return !qEnvironmentVariableIsSet("DISPLAY")
        && !(platform.isEmpty() && qEnvironmentVariableIsSet("WAYLAND_DISPLAY"));
#else
    return false;
#endif
}

// The message, closed with a period, and what the two buttons do.
QString ExceptionDialogText(const QString &message)
{
    QString text = message;
    if (!text.isEmpty() && !text.endsWith(u'.'))
        text += u'.';
    return text
        + QStringLiteral("\r\n\r\nPress OK to ignore and risk data corruption.\r\n"
                         "Press Cancel to kill the program.");
}

} // namespace

TApplication::TApplication(int &argc, char **argv)
    : argc_(argc), argv_(argv), name_(ExecutableNameOf(argc, argv)), debugLog_(ArgumentsOf(argc, argv), name_)
{
    Application = this;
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
    Application = nullptr;
}

void TApplication::Initialize()
{
    if (DisplayMissing()) {
        std::fprintf(stderr,
            "%s: no display to show the window on; start it from a desktop session "
            "(or set DISPLAY, e.g. run it under xvfb-run)\n",
            name_.c_str());
        std::exit(EXIT_FAILURE);
    }
    app_ = std::make_unique<QApplication>(argc_, argv_);

    // The sizes a title bar and a task bar show; the desktop finds the larger
    // ones among the installed icons.
    QIcon icon;
    for (int size : {16, 32, 48, 64})
        icon.addFile(QStringLiteral(":/appicon/%1.png").arg(size), QSize(size, size));
    QApplication::setWindowIcon(icon);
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
    std::fprintf(stderr, "%s: cannot start: %s\n", name_.c_str(), e.what());
    debugLog_.WriteLine(std::string("TApplication.CreateForm ") + e.what());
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

void TApplication::HandleException(const std::exception &e)
{
    debugLog_.WriteLine(std::string("TApplication.HandleException ") + e.what());
    debugLog_.WriteLine(BackTrace());
    debugLog_.Flush();
    ShowException(e);
}

void TApplication::ShowException(const std::exception &e)
{
    QMessageBox box(QMessageBox::Critical, Title(), ExceptionDialogText(QString::fromUtf8(e.what())),
        QMessageBox::NoButton, mainForm_);
    QPushButton *ok = box.addButton(QStringLiteral("&OK"), QMessageBox::AcceptRole);
    QPushButton *cancel = box.addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    box.setDefaultButton(ok);
    // Esc and the dialog's close box count as Cancel.
    box.setEscapeButton(cancel);
    box.exec();
    if (box.clickedButton() != ok)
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

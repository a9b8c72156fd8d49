#include "app/start/toolkitstart.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QPluginLoader>

#include <cstdlib>
#include <string_view>
#include <vector>

#include "app/guard.h"
#include "app/process/process.h"
#include "app/start/fontwarmup.h"

namespace app {

namespace {

// A display that takes the connection but never answers (a stopped X
// server) would keep the start waiting for good.
constexpr int kDisplayDeadlineSeconds = 10;

// What the start needs in Qt's message handler, which takes no context.
struct Starting
{
    std::string program;
    std::vector<std::string> arguments; // before the toolkit takes its own out
    const HeldStandardError *held = nullptr;
    QtMessageHandler previous = nullptr;
};
Starting *starting = nullptr;

std::string DisplayName()
{
    for (const char *variable : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        if (const char *value = std::getenv(variable); value && *value)
            return value;
    }
    return {};
}

[[noreturn]] void CannotStart(const std::string &why)
{
    starting->held->WriteThrough(starting->program + ": " + why + "\n");
    ShowStartFailure(starting->program, why);
    EndProcessNow(kNoDisplayExitCode);
}

// The platforms asked for by name: the last -platform argument, else
// QT_QPA_PLATFORM, as the toolkit takes them; empty where none is named.
QString NamedPlatform()
{
    const std::vector<std::string> &arguments = starting->arguments;
    for (std::size_t i = arguments.size(); i-- > 1;) {
        if (arguments[i - 1] == "-platform" || arguments[i - 1] == "--platform")
            return QString::fromLocal8Bit(arguments[i]);
    }
    return qEnvironmentVariable("QT_QPA_PLATFORM");
}

// The platform plugins there are, by the names they answer to.
QStringList AvailablePlatforms()
{
    QStringList folders;
    if (const QString path = qEnvironmentVariable("QT_QPA_PLATFORM_PLUGIN_PATH"); !path.isEmpty())
        folders << path;
    for (const QString &path : QCoreApplication::libraryPaths())
        folders << path + QStringLiteral("/platforms");
    QStringList keys;
    for (const QString &folder : folders) {
        const QDir dir(folder);
        for (const QString &file : dir.entryList(QDir::Files)) {
            const QJsonObject meta
                = QPluginLoader(dir.filePath(file)).metaData().value(QStringLiteral("MetaData")).toObject();
            for (const QJsonValue key : meta.value(QStringLiteral("Keys")).toArray()) {
                if (!keys.contains(key.toString()))
                    keys << key.toString();
            }
        }
    }
    return keys;
}

// No platform came up. Said for what is wrong: a platform named that is not
// there, no platform plugin at all, or a display that cannot be reached.
[[noreturn]] void NoPlatform()
{
    const QStringList available = AvailablePlatforms();
    const QString named = NamedPlatform();
    if (!named.isEmpty()) {
        bool any = false;
        for (const QString &platform : named.split(u';', Qt::SkipEmptyParts))
            any = any || available.contains(platform.section(u':', 0, 0));
        if (!any) {
            CannotStart("there is no platform plugin \"" + named.toStdString()
                + "\"; there are: " + available.join(QStringLiteral(", ")).toStdString());
        }
    }
    if (available.isEmpty())
        CannotStart("no platform plugin of the toolkit was found beside it ("
            + QCoreApplication::libraryPaths().join(QStringLiteral(", ")).toStdString() + ")");
    const std::string display = DisplayName();
    CannotStart("no display to show the window on"
        + (display.empty() ? std::string() : ": cannot connect to " + display)
        + "; start it from a desktop session (or set DISPLAY, e.g. run it under xvfb-run)");
}

void Handle(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    Guarded([&] {
        if (type != QtFatalMsg) {
            starting->previous(type, context, text);
            return;
        }
        // Before a platform plugin has come up, the toolkit has no name for it.
        if (QGuiApplication::platformName().isEmpty())
            NoPlatform();
        CannotStart("cannot start: " + text.section(u'\n', 0, 0).toStdString());
    });
}

} // namespace

std::unique_ptr<QApplication> StartToolkit(int &argc, char **argv, const std::string &program)
{
    HeldStandardError held;
    Starting state {program, {argv, argv + argc}, &held, nullptr};
    starting = &state;
    state.previous = qInstallMessageHandler(Handle);
    std::unique_ptr<QApplication> application;
    {
        const std::string display = DisplayName();
        const Deadline deadline(kDisplayDeadlineSeconds,
            program + ": the display " + (display.empty() ? std::string("(the default one)") : display)
                + " does not answer; no window can be shown on it\n",
            kNoDisplayExitCode, held);
        const FontWarmUp fonts;
        application = std::make_unique<QApplication>(argc, argv);
    }
    qInstallMessageHandler(state.previous);
    starting = nullptr;
    held.Release();
    return application;
}

} // namespace app

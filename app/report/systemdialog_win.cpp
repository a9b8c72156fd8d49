#include "app/report/systemdialog.h"

#include <QGuiApplication>
#include <QWidget>

#include <algorithm>
#include <string>

#include <windows.h>
// After windows.h, which it needs.
#include <commctrl.h>

#include "app/report/dialogtext.h"

namespace app {

namespace {

using TaskDialogIndirectFunction = HRESULT(WINAPI *)(const TASKDIALOGCONFIG *, int *, int *, BOOL *);

// Only version 6 of the common controls has the task dialog, which the
// program's manifest asks for; without it, the toolkit's dialog stands in.
TaskDialogIndirectFunction TaskDialog()
{
    HMODULE controls = ::GetModuleHandleW(L"comctl32.dll");
    if (!controls)
        controls = ::LoadLibraryW(L"comctl32.dll");
    if (!controls)
        return nullptr;
    return reinterpret_cast<TaskDialogIndirectFunction>(
        reinterpret_cast<void (*)()>(::GetProcAddress(controls, "TaskDialogIndirect")));
}

// The text shown and how far it may be shortened to fit the screen.
struct Fitting
{
    const QuotedMessage &message;
    DialogRoom shown;
    std::wstring text;
    // Even the program's own words do not fit the screen: the toolkit's
    // dialog, which scrolls its text, stands in.
    bool tooLarge = false;

    const wchar_t *Text(qsizetype clusters)
    {
        text = ShownDialogText(message, {clusters, shown.perLine}).toStdWString();
        return text.c_str();
    }
};

QSize SizeOf(HWND window)
{
    RECT frame {};
    ::GetWindowRect(window, &frame);
    return {frame.right - frame.left, frame.bottom - frame.top};
}

// As the toolkit's dialog does it: where the dialog is taller than the
// screen's work area, what it quotes is shortened until it fits. Where it
// cannot fit, in height or in width, it is given up for the toolkit's.
void FitTheScreen(HWND dialog, Fitting &fitting)
{
    MONITORINFO monitor {};
    monitor.cbSize = sizeof monitor;
    if (!::GetMonitorInfoW(::MonitorFromWindow(dialog, MONITOR_DEFAULTTONEAREST), &monitor))
        return;
    const QSize room(monitor.rcWork.right - monitor.rcWork.left, monitor.rcWork.bottom - monitor.rcWork.top);
    const int tooTall = SizeOf(dialog).height();
    if (tooTall > room.height()) {
        fitting.tooLarge
            = !ShortenToFit(fitting.shown.clusters, tooTall, room.height(), [&](qsizetype clusters) {
                  ::SendMessageW(dialog, TDM_SET_ELEMENT_TEXT, TDE_CONTENT,
                      reinterpret_cast<LPARAM>(fitting.Text(clusters)));
                  return SizeOf(dialog).height();
              });
    }
    const QSize size = SizeOf(dialog);
    if (fitting.tooLarge || size.width() > room.width()) {
        fitting.tooLarge = true;
        // Before it is ever shown.
        ::SendMessageW(dialog, TDM_CLICK_BUTTON, IDCANCEL, 0);
        return;
    }
    // Within the work area, centred again where its size changed.
    RECT frame {};
    ::GetWindowRect(dialog, &frame);
    const int left = std::clamp<int>(frame.left, monitor.rcWork.left, monitor.rcWork.right - size.width());
    const int top = monitor.rcWork.top + (room.height() - size.height()) / 2;
    ::SetWindowPos(dialog, nullptr, left, std::max<int>(monitor.rcWork.top, top), 0, 0,
        SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

HRESULT CALLBACK Notified(HWND dialog, UINT notification, WPARAM, LPARAM, LONG_PTR data)
{
    if (notification == TDN_CREATED)
        FitTheScreen(dialog, *reinterpret_cast<Fitting *>(data));
    return S_OK;
}

} // namespace

std::optional<bool> ShowSystemExceptionDialog(
    const QString &title, const QuotedMessage &message, DialogRoom shown, QWidget *parent)
{
    if (QGuiApplication::platformName() != QLatin1String("windows"))
        return std::nullopt;
    const TaskDialogIndirectFunction taskDialog = TaskDialog();
    if (!taskDialog)
        return std::nullopt;

    Fitting fitting {message, shown, {}};

    const std::wstring caption = title.toStdWString();
    const TASKDIALOG_BUTTON buttons[] = {{IDOK, L"&OK"}, {IDCANCEL, L"Cancel"}};
    TASKDIALOGCONFIG config {};
    config.cbSize = sizeof config;
    config.hwndParent = parent ? reinterpret_cast<HWND>(parent->window()->winId()) : nullptr;
    // Esc and the close box count as Cancel. No hyperlinks: the text is plain.
    config.dwFlags = TDF_ALLOW_DIALOG_CANCELLATION;
    config.pszWindowTitle = caption.c_str();
    config.pszMainIcon = TD_ERROR_ICON;
    config.pszContent = fitting.Text(fitting.shown.clusters);
    config.cButtons = static_cast<UINT>(std::size(buttons));
    config.pButtons = buttons;
    config.nDefaultButton = IDOK;
    config.pfCallback = Notified;
    config.lpCallbackData = reinterpret_cast<LONG_PTR>(&fitting);
    int pressed = 0;
    if (FAILED(taskDialog(&config, &pressed, nullptr, nullptr)) || fitting.tooLarge)
        return std::nullopt;
    return pressed == IDOK;
}

} // namespace app

#pragma once

#include <QString>

#include <optional>

#include "app/report/dialogtext.h"

class QWidget;

namespace app {

// The system's own dialog for reporting an exception, where it has one: the
// task dialog of Windows' common controls 6, with the same title, error
// icon, text and buttons as the toolkit's (exceptiondialog.h). It shows
// `message` with at most `shown` of its quoted text, as the toolkit's
// dialog would begin, and shortens that further where the dialog it lays
// out would not fit the screen. True for OK, false for Cancel, Esc or the
// close box; nothing where the system has no such dialog, where the toolkit
// does not show its windows as the system's own (as under the offscreen
// platform of the tests), or where even the program's own words would not
// fit the screen in it. One file for each kind of system.
[[nodiscard]] std::optional<bool> ShowSystemExceptionDialog(
    const QString &title, const QuotedMessage &message, DialogRoom shown, QWidget *parent);

} // namespace app

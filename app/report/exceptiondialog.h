#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace app {

// Shows the modal dialog that reports an exception: its message, closed with
// a period, then what the two buttons "&OK" (the default) and "Cancel" do
// (dialogtext.h). `answered` gets true when the user chose OK; Cancel, Esc
// and closing the dialog give false. Where the program can wait for the
// answer, it has run when this returns; in a web page it runs later
// (modal.h).
//
// The message is shown as plain text. What it quotes from outside stands as
// a bidirectional isolate, and is shortened, its middle replaced by "…",
// where the dialog would not fit the screen otherwise; the program's own
// words stay whole. Where even they do not fit, the text scrolls and the
// buttons stay on the screen.
void ShowExceptionDialog(
    const QString &title, const QString &message, QWidget *parent, std::function<void(bool ok)> answered);

} // namespace app

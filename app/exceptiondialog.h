#pragma once

#include <QString>

class QWidget;

// Shows the modal dialog that reports an exception: its message, closed with
// a period, then what the two buttons "&OK" (the default) and "Cancel" do.
// True when the user chose OK; Cancel, Esc and closing the dialog are false.
//
// The message is shown as plain text, exactly as it is, wherever the dialog
// fits the screen; a message too long for that is shortened for the display
// only, its middle replaced by "…", so that the whole dialog and both
// buttons stay within reach.
bool ShowExceptionDialog(const QString &title, const QString &message, QWidget *parent);

// The dialog's text for a message, as shown when it fits.
QString ExceptionDialogText(const QString &message);

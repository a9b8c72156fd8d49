#pragma once

class QAbstractButton;
class QByteArray;
class QWidget;

namespace app {

// Calls the window's public slot `handler`(QObject *Sender) whenever `button`
// is clicked, guarded. Throws EResNotFound when the window has no such slot.
void BindClick(QWidget &form, QAbstractButton &button, const QByteArray &handler);

} // namespace app

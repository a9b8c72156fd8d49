#include "app/exceptiondialog.h"

#include <QFontMetrics>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QStyle>

#include <algorithm>

namespace {

// Room left around the dialog for its frame and title bar, which the window
// manager adds.
constexpr int kFrameAllowance = 64;

// The message with its middle replaced by "…", keeping `kept` characters of
// it, half from each end; never splits a character written as two code units.
QString Shortened(const QString &message, qsizetype kept)
{
    if (kept >= message.size())
        return message;
    qsizetype head = kept - kept / 2;
    qsizetype tail = kept / 2;
    if (head > 0 && message.at(head - 1).isHighSurrogate())
        --head;
    if (tail > 0 && message.at(message.size() - tail).isLowSurrogate())
        --tail;
    return message.left(head) + QChar(0x2026) + message.right(tail);
}

class ExceptionDialog final : public QMessageBox
{
public:
    ExceptionDialog(const QString &title, const QString &message, QWidget *parent)
        : QMessageBox(QMessageBox::Critical, title, QString(), QMessageBox::NoButton, parent), message_(message)
    {
        // A message is shown as it is: markup in it is text, never a picture
        // or a link.
        setTextFormat(Qt::PlainText);
        QPushButton *ok = addButton(QStringLiteral("&OK"), QMessageBox::AcceptRole);
        QPushButton *cancel = addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
        setDefaultButton(ok);
        // Esc and the dialog's close box count as Cancel.
        setEscapeButton(cancel);
        ok_ = ok;

        // More characters than the screen could show even in the narrowest
        // of letters are certain not to fit; laying them all out would only
        // keep the user waiting.
        const QRect available = Available();
        const QFontMetrics metrics(font());
        const qsizetype perLine = available.width() / std::max(1, metrics.horizontalAdvance(u'.'));
        const qsizetype lines = available.height() / std::max(1, metrics.lineSpacing());
        kept_ = std::min(message_.size(), perLine * lines);
        setText(ExceptionDialogText(Shortened(message_, kept_)));
    }

    bool ChoseOk() const { return clickedButton() == ok_; }

protected:
    void showEvent(QShowEvent *event) override
    {
        QMessageBox::showEvent(event); // sizes the dialog to its text
        const int room = Available().height() - kFrameAllowance;
        const int tooTall = height();
        if (tooTall <= room)
            return;
        // Too tall. The height grows with the number of lines, and so about
        // evenly with the length of the message: from the height of the
        // dialog without it, the length that fills the room is estimated,
        // and taken a little shorter until it fits. Each try lays out the
        // whole text anew, so there are few of them.
        setText(ExceptionDialogText(Shortened(message_, 0)));
        const int bare = height();
        qsizetype kept = kept_;
        if (tooTall > bare && room > bare)
            kept = static_cast<qsizetype>(static_cast<double>(kept_) * (room - bare) / (tooTall - bare));
        for (;;) {
            kept = kept * 19 / 20;
            setText(ExceptionDialogText(Shortened(message_, kept)));
            if (height() <= room || kept == 0)
                return;
        }
    }

private:
    QRect Available() const
    {
        const QScreen *on = parentWidget() ? parentWidget()->screen() : screen();
        return on->availableGeometry();
    }

    QString message_;
    qsizetype kept_ = 0;
    QAbstractButton *ok_ = nullptr;
};

} // namespace

QString ExceptionDialogText(const QString &message)
{
    QString text = message;
    if (!text.isEmpty() && !text.endsWith(u'.'))
        text += u'.';
    return text
        + QStringLiteral("\r\n\r\nPress OK to ignore and risk data corruption.\r\n"
                         "Press Cancel to kill the program.");
}

bool ShowExceptionDialog(const QString &title, const QString &message, QWidget *parent)
{
    ExceptionDialog dialog(title, message, parent);
    dialog.exec();
    return dialog.ChoseOk();
}

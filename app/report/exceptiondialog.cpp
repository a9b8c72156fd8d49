#include "app/report/exceptiondialog.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>

#include <algorithm>
#include <optional>
#include <utility>

#include "app/guard.h"
#include "app/properties/screenfit.h"
#include "app/report/dialogtext.h"
#include "app/report/modal.h"
#include "app/report/systemdialog.h"

namespace app {

namespace {

class ExceptionDialog final : public QMessageBox
{
public:
    ExceptionDialog(const QString &title, QuotedMessage message, DialogRoom shown, QWidget *parent)
        : QMessageBox(QMessageBox::Critical, title, QString(), QMessageBox::NoButton, parent),
          message_(std::move(message)),
          shown_(shown)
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
        setText(ShownDialogText(message_, shown_));
    }

    bool ChoseOk() const { return clickedButton() == ok_; }

protected:
    void showEvent(QShowEvent *event) override
    {
        QMessageBox::showEvent(event); // sizes the dialog to its text
        Guarded([this] { FitTheScreen(); });
    }

private:
    QRect Available() const
    {
        const QScreen *on = parentWidget() ? parentWidget()->screen() : screen();
        return on->availableGeometry();
    }

    void FitTheScreen()
    {
        const int room = Available().height() - kFrameAllowance;
        const int tooTall = height();
        if (tooTall <= room)
            return;
        const bool shortened = ShortenToFit(shown_.clusters, tooTall, room, [this](qsizetype clusters) {
            setText(ShownDialogText(message_, {clusters, shown_.perLine}));
            return height();
        });
        if (!shortened)
            ScrollText(room);
    }

    // Even the program's own words are too tall for the screen (a tiny or
    // greatly magnified one): the text scrolls in what room there is, and
    // the buttons stay below it.
    void ScrollText(int room)
    {
        auto *label = findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
        if (!label || !layout())
            return;
        // What the dialog takes besides its text: the icon, the buttons, margins.
        const int besides = height() - label->height();
        const int lines = 2 * QFontMetrics(label->font()).lineSpacing();
        auto *area = new QScrollArea(this);
        area->setFrameShape(QFrame::NoFrame);
        area->setWidgetResizable(true);
        area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        delete layout()->replaceWidget(label, area);
        area->setWidget(label);
        area->setFixedHeight(std::max(lines, room - besides));
        adjustSize();
    }

    QuotedMessage message_;
    DialogRoom shown_;
    QAbstractButton *ok_ = nullptr;
};

} // namespace

void ShowExceptionDialog(
    const QString &title, const QString &message, QWidget *parent, std::function<void(bool ok)> answered)
{
    // The message cut once to what a dialog could show on the screen at
    // all, for the system's dialog and the toolkit's alike; each then
    // shortens it further until the dialog it lays out fits the screen.
    QuotedMessage quoted = QuotedMessage::Split(message);
    const QScreen *screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    const DialogRoom room = MostVisible(
        quoted, screen->availableGeometry().size(), QFontMetrics(QApplication::font("QMessageBox")));
    if (const std::optional<bool> ok = ShowSystemExceptionDialog(title, quoted, room, parent)) {
        answered(*ok);
        return;
    }
    auto dialog = std::make_unique<ExceptionDialog>(title, std::move(quoted), room, parent);
    const ExceptionDialog *shown = dialog.get();
    ShowModal(std::move(dialog), [shown, answered = std::move(answered)] { answered(shown->ChoseOk()); });
}

} // namespace app

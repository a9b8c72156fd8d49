#include "app/report/exceptiondialog.h"

#include <QFontMetrics>
#include <QLabel>
#include <QLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>

#include <algorithm>
#include <optional>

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
    ExceptionDialog(const QString &title, const QString &message, QWidget *parent)
        : QMessageBox(QMessageBox::Critical, title, QString(), QMessageBox::NoButton, parent),
          message_(QuotedMessage::Split(message))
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

        shown_ = MostVisible(message_, Available().size(), QFontMetrics(font()));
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
    if (const std::optional<bool> ok = ShowSystemExceptionDialog(title, message, parent)) {
        answered(*ok);
        return;
    }
    auto dialog = std::make_unique<ExceptionDialog>(title, message, parent);
    const ExceptionDialog *shown = dialog.get();
    ShowModal(std::move(dialog), [shown, answered = std::move(answered)] { answered(shown->ChoseOk()); });
}

} // namespace app

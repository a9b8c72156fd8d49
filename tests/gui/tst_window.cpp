// The window as a pupil meets it: where everything stands, what it shows,
// where the focus goes, and what typing and clicking do. Where everything
// stands and the order Tab goes in are the form's (uzorbelinge.ui), what
// the rows compute the table of their cases (row_cases.json): the window
// shown is held to them, and they to what matters to a pupil (nothing
// overlaps, everything lies within the window, Tab goes down each column
// and then on to the next).

#include <QFile>
#include <QFileInfo>
#include <QFontInfo>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

#include <limits>
#include <memory>

#include "tests/gui/form.h"
#include "tests/gui/person.h"
#include "tests/gui/testmain.h"
#include "uzorbelinge.h"

using namespace person;

class WindowTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void windowPlaceAndCaption();
    void controls_data();
    void controls();
    void controlsNeitherOverlapNorLeaveTheWindow();
    void titleIsBlueAndLarger();
    void windowFontIsTheSansFace();
    void editsFitTheirFont();
    void controlsStayWhenResized();

    void startsInFirstInputWithItsTextSelected();
    void tabOrderGoesDownEachColumnThenRight();
    void tabVisitsInputsButtonsOutputsClose();
    void tabSelectsTheWholeText();
    void clickSelectsOnReleaseThenPlacesTheCaret();
    void enterAndEscInAnEditPressNothing();
    void focusedButtonIsPressedByKey_data();
    void focusedButtonIsPressedByKey();

    void rowCases_data();
    void rowCases();
    void trafficLightSameResultWhenPressedAgain();
    void resultShowsFromItsStart();

    void notANumber_data();
    void notANumber();
    void pastedMegabyteReachesTheReportWhole();

    void closeButtonShowsStockCaptionAndIcon();
    void closedBy_data();
    void closedBy();

private:
    std::unique_ptr<Tf_zorbelinge> window_;
    QWidget &w() { return *window_; }
    // Tab from the control `from`, which has the focus, to `to`, as often
    // as the form's tab order takes.
    void tab(const char *from, const char *to);
};

namespace {

const form::Form &theForm()
{
    static const form::Form read = form::read();
    return read;
}

const form::RowCases &rowTable()
{
    static const form::RowCases read = form::readRowCases();
    return read;
}

// The controls the form places, in its order, as the window shows them.
QList<QWidget *> shownControls(QWidget &window)
{
    QList<QWidget *> shown;
    for (const form::Control &c : theForm().controls)
        shown << control(window, qPrintable(c.name));
    return shown;
}

} // namespace

void WindowTest::tab(const char *from, const char *to)
{
    QCOMPARE(focusName(), QLatin1String(from));
    for (int i = theForm().tabsBetween(QLatin1String(from), QLatin1String(to)); i > 0; --i)
        press(w(), Qt::Key_Tab);
}

void WindowTest::init()
{
    window_ = TForm::Create<Tf_zorbelinge>();
    window_->show();
    // Focus and key presses depend on the window being active. If activation does not come, the
    // failure is reported here and the test body is not run.
    QVERIFY(QTest::qWaitForWindowActive(window_.get()));
}

void WindowTest::cleanup()
{
    window_.reset();
}

void WindowTest::windowPlaceAndCaption()
{
    QCOMPARE(w().windowTitle(), QStringLiteral("Zorbelinge"));
    QCOMPARE(w().geometry(), theForm().client); // the client area, frame outside
    QCOMPARE(w().objectName(), QStringLiteral("f_zorbelinge"));
    const QList<QSize> sizes = w().windowIcon().availableSizes();
    for (int side : {16, 32, 48, 64})
        QVERIFY2(sizes.contains(QSize(side, side)), qPrintable(QString::number(side)));
}

void WindowTest::controls_data()
{
    QTest::addColumn<QString>("name");
    for (const form::Control &c : theForm().controls)
        QTest::newRow(qPrintable(c.name)) << c.name;
}

// Each control as the form has it: its class, place, size, text and font.
// An auto-sized label takes its caption's size in its font, an auto-sized
// edit keeps its width and takes its font's height.
void WindowTest::controls()
{
    QFETCH(QString, name);
    const form::Control &expected = theForm().control(name);

    QWidget *c = control(w(), qPrintable(name));
    QCOMPARE(c->metaObject()->className(), expected.className);
    QCOMPARE(c->pos(), expected.rect.topLeft());
    auto *label = qobject_cast<QLabel *>(c);
    if (!(label && expected.autoSize))
        QCOMPARE(c->width(), expected.rect.width());
    if (!expected.autoSize)
        QCOMPARE(c->height(), expected.rect.height());

    QString shown;
    if (label) {
        shown = label->text();
        // A label takes the size of its caption in its font: nothing is cut.
        const QFontMetrics metrics(label->font());
        QVERIFY(c->width() >= metrics.horizontalAdvance(shown));
        QVERIFY(c->height() >= metrics.height());
        QVERIFY(c->width() < metrics.horizontalAdvance(shown) + 10);
    } else if (auto *edit = qobject_cast<QLineEdit *>(c)) {
        shown = edit->text();
        QVERIFY(!edit->isReadOnly());
        QCOMPARE(edit->maxLength(), std::numeric_limits<int>::max()); // no limit of its own
    } else {
        shown = qobject_cast<QAbstractButton *>(c)->text();
    }
    QCOMPARE(shown, expected.text);

    if (expected.fontFamily.isEmpty()) {
        QVERIFY(!c->testAttribute(Qt::WA_SetFont)); // the window's font
    } else {
        QVERIFY(c->testAttribute(Qt::WA_SetFont));
        QCOMPARE(c->font().family(), expected.fontFamily);
        QCOMPARE(QFontInfo(c->font()).pixelSize(), expected.fontPixelSize);
    }
}

// As the window shows them, with the sizes that follow their fonts: no
// control covers another, and each lies wholly within the window.
void WindowTest::controlsNeitherOverlapNorLeaveTheWindow()
{
    const QList<QWidget *> shown = shownControls(w());
    QVERIFY(shown.size() > 1);
    for (qsizetype i = 0; i < shown.size(); ++i) {
        const QRect place = shown[i]->geometry();
        QVERIFY2(w().rect().contains(place),
            qPrintable(shown[i]->objectName() + QStringLiteral(" reaches beyond the window")));
        for (qsizetype j = i + 1; j < shown.size(); ++j) {
            QVERIFY2(!place.intersects(shown[j]->geometry()),
                qPrintable(shown[i]->objectName() + QStringLiteral(" overlaps ") + shown[j]->objectName()));
        }
    }
}

void WindowTest::titleIsBlueAndLarger()
{
    auto *title = control<QLabel>(w(), "Label1");
    QCOMPARE(title->palette().color(QPalette::Active, QPalette::WindowText), QColor(0, 0, 255));
    // Colours are kept per state of the window, so both are checked: the title must stay blue when
    // another window becomes active.
    QCOMPARE(title->palette().color(QPalette::Inactive, QPalette::WindowText), QColor(0, 0, 255));
    QVERIFY(title->height() > control(w(), "Label2")->height());
    QVERIFY(control<QLabel>(w(), "Label2")->palette().color(QPalette::WindowText) != QColor(0, 0, 255));
}

void WindowTest::windowFontIsTheSansFace()
{
    // "(max. bis 20!)" has no font of its own and takes the window's: the
    // sans face the package brings, also where fontconfig's generic
    // sans-serif is a monospaced face (tst_window.fonts-liberation-alone).
    const QFontInfo shown(control<QLabel>(w(), "Label5")->font());
    QCOMPARE(shown.family(), QStringLiteral("Liberation Sans"));
    QVERIFY(!shown.fixedPitch());
}

void WindowTest::editsFitTheirFont()
{
    // Every edit takes its height from its font: all alike, and the text fits.
    const int height = control(w(), "e_summe")->height();
    for (auto *edit : w().findChildren<QLineEdit *>()) {
        // The height of e_summe serves as the measure for all edits, inputs and outputs alike, so
        // no pixel count is tied to one platform's style.
        QCOMPARE(edit->height(), height);
        QVERIFY(height > QFontMetrics(edit->font()).height());
    }
}

void WindowTest::controlsStayWhenResized()
{
    QMap<QString, QRect> before;
    for (auto *c : w().findChildren<QWidget *>())
        before[c->objectName()] = c->geometry();
    w().resize(900, 700);
    // The window system may apply the new size later, so the test waits for it. The result is not
    // checked here because the comparison that follows decides, and prints the actual size if it
    // fails.
    eventually([&] { return w().size() == QSize(900, 700); });
    QCOMPARE(w().size(), QSize(900, 700));
    for (auto *c : w().findChildren<QWidget *>())
        QCOMPARE(c->geometry(), before[c->objectName()]);
}

void WindowTest::startsInFirstInputWithItsTextSelected()
{
    QCOMPARE(focusName(), QStringLiteral("e_summe"));
    QCOMPARE(control<QLineEdit>(w(), "e_summe")->selectedText(), QStringLiteral("0"));
    // The selected "0" must be replaced by the typing: "07" or "70" would mean that the selection
    // was lost.
    typeText(w(), QStringLiteral("7"));
    QCOMPARE(read(w(), "e_summe"), QStringLiteral("7"));
}

// The form's tab order as a pupil reads the window: every control that
// takes the focus, once; down a column (controls whose left and right
// edges overlap), then on to the top of the next column to the right. So
// the inputs, the buttons, the outputs and Close.
void WindowTest::tabOrderGoesDownEachColumnThenRight()
{
    const QStringList &order = theForm().tabOrder;
    QStringList focusable;
    for (QWidget *c : shownControls(w())) {
        if (c->focusPolicy() & Qt::TabFocus)
            focusable << c->objectName();
    }
    QStringList sorted = order;
    sorted.sort();
    focusable.sort();
    QCOMPARE(sorted, focusable);
    for (qsizetype i = 1; i < order.size(); ++i) {
        const QRect from = control(w(), qPrintable(order[i - 1]))->geometry();
        const QRect to = control(w(), qPrintable(order[i]))->geometry();
        const bool sameColumn = from.left() <= to.right() && to.left() <= from.right();
        QVERIFY2(sameColumn ? to.top() > from.bottom() : to.left() > from.right(),
            qPrintable(QStringLiteral("Tab goes from ") + order[i - 1] + QStringLiteral(" to ") + order[i]));
    }
}

// Tab visits the controls in the form's order, and from the last one comes
// back to the first.
void WindowTest::tabVisitsInputsButtonsOutputsClose()
{
    QStringList visited {focusName()};
    for (qsizetype i = 0; i < theForm().tabOrder.size(); ++i) {
        press(w(), Qt::Key_Tab);
        visited << focusName();
    }
    QCOMPARE(visited, theForm().tabOrder + QStringList {theForm().tabOrder.first()});
}

void WindowTest::tabSelectsTheWholeText()
{
    control<QLineEdit>(w(), "e_fakult")->setText(QStringLiteral("123"));
    tab("e_summe", "e_fakult");
    QCOMPARE(focusName(), QStringLiteral("e_fakult"));
    QCOMPARE(control<QLineEdit>(w(), "e_fakult")->selectedText(), QStringLiteral("123"));
    typeText(w(), QStringLiteral("5"));
    QCOMPARE(read(w(), "e_fakult"), QStringLiteral("5"));
    // And back with Shift+Tab.
    press(w(), Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(focusName(), QStringLiteral("e_summe"));
    QCOMPARE(control<QLineEdit>(w(), "e_summe")->selectedText(), QStringLiteral("0"));
}

void WindowTest::clickSelectsOnReleaseThenPlacesTheCaret()
{
    auto *edit = control<QLineEdit>(w(), "e_fibo");
    edit->setText(QStringLiteral("4711"));
    // Five pixels from the left edge lies before the middle of the first digit, so a click there
    // puts the caret in front of "4711".
    const QPoint inside(5, edit->height() / 2);

    // Press and release are sent separately because the focus must move with the press, while the
    // selection has to be there once the button is up.
    QTest::mousePress(edit, Qt::LeftButton, Qt::NoModifier, inside);
    QCOMPARE(focusName(), QStringLiteral("e_fibo"));
    QTest::mouseRelease(edit, Qt::LeftButton, Qt::NoModifier, inside);
    QCOMPARE(edit->selectedText(), QStringLiteral("4711"));

    // Once it has the focus, a click places the caret as usual.
    QTest::mouseClick(edit, Qt::LeftButton, Qt::NoModifier, inside);
    QVERIFY(!edit->hasSelectedText());
    typeText(w(), QStringLiteral("9"));
    // The 9 stands in front, so the second click set the caret at position 0. With the selection
    // still in place the text would be "9" alone.
    QCOMPARE(edit->text(), QStringLiteral("94711"));
}

void WindowTest::enterAndEscInAnEditPressNothing()
{
    // Both inputs are filled so that a wrongly pressed button would show: the outputs would turn
    // to "Halt" and "55" instead of keeping "-" and "0".
    typeInto(w(), "e_ampel", QStringLiteral("rot"));
    typeInto(w(), "e_summe", QStringLiteral("10"));
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
        for (const char *field : {"e_summe", "e_ampel"}) {
            click(control(w(), field));
            press(w(), key);
        }
    }
    QCOMPARE(read(w(), "e_summe_aus"), QStringLiteral("0"));
    QCOMPARE(read(w(), "e_ampel_aus"), QStringLiteral("-"));
    // Esc closes a dialog by default; this window must stay open.
    QVERIFY(w().isVisible());
}

void WindowTest::focusedButtonIsPressedByKey_data()
{
    QTest::addColumn<Qt::Key>("key");
    QTest::newRow("space") << Qt::Key_Space;
    QTest::newRow("return") << Qt::Key_Return;
    QTest::newRow("enter on the keypad") << Qt::Key_Enter;
}

void WindowTest::focusedButtonIsPressedByKey()
{
    QFETCH(Qt::Key, key);
    typeInto(w(), "e_ampel", QStringLiteral("gelb"));
    tab("e_ampel", "b_ampel");
    QCOMPARE(focusName(), QStringLiteral("b_ampel"));
    press(w(), key);
    eventually([&] { return read(w(), "e_ampel_aus") == QStringLiteral("Kreuzung räumen"); });
    QCOMPARE(read(w(), "e_ampel_aus"), QStringLiteral("Kreuzung räumen"));
}

// Every case of the table of the rows (row_cases.json): typed into its
// row's input, the row's button clicked, the output shows the result and
// the input what was typed.
void WindowTest::rowCases_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("result");
    for (const form::RowCase &c : rowTable().cases) {
        QTest::newRow(qPrintable(c.name))
            << c.row.input << c.row.button << c.row.output << c.text << c.result;
    }
}

void WindowTest::rowCases()
{
    QFETCH(QString, input);
    QFETCH(QString, button);
    QFETCH(QString, output);
    QFETCH(QString, text);
    QFETCH(QString, result);
    typeInto(w(), qPrintable(input), text);
    click(control(w(), qPrintable(button)));
    QCOMPARE(read(w(), qPrintable(output)), result);
    QCOMPARE(read(w(), qPrintable(input)), text);
}

void WindowTest::resultShowsFromItsStart()
{
    // "Kreuzung räumen" is wider than its field: the start stays in sight.
    typeInto(w(), "e_ampel", QStringLiteral("gelb"));
    click(control(w(), "b_ampel"));
    auto *output = control<QLineEdit>(w(), "e_ampel_aus");
    QCOMPARE(output->text(), QStringLiteral("Kreuzung räumen"));
    // setText() puts the caret at the end, and a line edit scrolls to keep its caret in sight. The
    // caret has to be moved back to 0 for the beginning to show.
    QCOMPARE(output->cursorPosition(), 0);
}

void WindowTest::trafficLightSameResultWhenPressedAgain()
{
    typeInto(w(), "e_ampel", QStringLiteral("rot"));
    click(control(w(), "b_ampel"));
    // Without this the second click could do nothing and the old "Halt" would still satisfy the
    // test.
    control<QLineEdit>(w(), "e_ampel_aus")->setText(QStringLiteral("scribbled over"));
    click(control(w(), "b_ampel"));
    QCOMPARE(read(w(), "e_ampel_aus"), QStringLiteral("Halt"));
}

// Each row that reads a number, given texts that are none.
void WindowTest::notANumber_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("pasted"); // what no keyboard types is pasted

    const QString digits256(256, u'1');
    for (const form::Row &row : rowTable().rows) {
        if (!row.number)
            continue;
        auto add = [&](const char *what, const QString &text, bool pasted = false) {
            QTest::addRow("%s %s", qPrintable(row.input), what)
                << row.input << row.button << row.output << text << pasted;
        };
        add("abc", QStringLiteral("abc"));
        add("empty", QString());
        add("blank behind", QStringLiteral("42 "));
        add("beyond 64 bits", QStringLiteral("18446744073709551616"));
        add("256 digits", digits256);
        add("NUL inside", QStringLiteral("12") + QChar(0) + QStringLiteral("34"), true);
        add("markup", QStringLiteral("<b>1</b>"));
    }
}

void WindowTest::notANumber()
{
    QFETCH(QString, input);
    QFETCH(QString, button);
    QFETCH(QString, output);
    QFETCH(QString, text);
    QFETCH(bool, pasted);

    // A result from before, which the failed click must leave alone.
    typeInto(w(), qPrintable(input), QStringLiteral("3"));
    click(control(w(), qPrintable(button)));
    // An input of 3 gives 6, 6 and 3 in the three rows, none of them the 0 the fields start with,
    // so a failed click that reset the output would be noticed.
    const QString before = read(w(), qPrintable(output));

    if (pasted)
        pasteInto(w(), qPrintable(input), text);
    else
        typeInto(w(), qPrintable(input), text);
    // The second round clicks again with nothing changed: the error must be reported anew, and
    // answering it once must not have altered either field.
    for (int round = 0; round < 2; ++round) {
        DialogSeen seen;
        // The answer has to be arranged before the click, because the click brings up the dialog
        // that waits for it.
        whenDialogShows(seen, [](QMessageBox &box) { clickButtonOf(box, QStringLiteral("&OK")); });
        click(control(w(), qPrintable(button)));
        QVERIFY2(seen.shown, "no dialog");
        // With automatic detection, the input "<b>1</b>" would appear as a bold 1 and not as the
        // text that was typed.
        QCOMPARE(seen.format, Qt::PlainText);
        QCOMPARE(seen.text,
            QLatin1Char('"') + text
                + QStringLiteral("\" is an invalid integer.\r\n\r\n"
                                 "Press OK to ignore and risk data corruption.\r\n"
                                 "Press Cancel to kill the program."));
        QCOMPARE(read(w(), qPrintable(output)), before);
        QCOMPARE(read(w(), qPrintable(input)), text);
    }
    QVERIFY(w().isVisible());
}

// The text is "12 " 349525 times, 1048575 characters in all. The blanks between and behind the
// digits make it no number, so the whole of it must turn up in the error.
void WindowTest::pastedMegabyteReachesTheReportWhole()
{
    // No length limit: a megabyte pasted stands whole in the field, is read
    // whole, and stands whole in the log; the dialog shows what fits of it.
    const QString text = QStringLiteral("12 ").repeated(1024 * 1024 / 3);
    const QString file = QString::fromStdString(Application->DebugLog().FileName());
    QVERIFY2(!file.isEmpty(), "run with --debug-log=FILE");
    // Entries of earlier tests may still be on their way to the file. They have to be in it before
    // its size is taken, or the position remembered below would point at one of them.
    Application->DebugLog().WaitWritten(5000);
    const qint64 before = QFileInfo(file).size();

    pasteInto(w(), "e_summe", text);
    QCOMPARE(read(w(), "e_summe"), text);
    DialogSeen seen;
    whenDialogShows(seen, [](QMessageBox &box) { clickButtonOf(box, QStringLiteral("&OK")); });
    click(control(w(), "b_summen"));
    QVERIFY(seen.shown);
    // The dialog must not grow with its text beyond the usable part of the screen, or its buttons
    // could end up out of reach.
    QVERIFY(w().screen()->availableGeometry().contains(seen.frame));

    QVERIFY(Application->DebugLog().WaitWritten(5000));
    QFile log(file);
    QVERIFY(log.open(QIODevice::ReadOnly));
    // Skips what the log held before the click, so the next line read is the entry of this error.
    log.seek(before);
    const QByteArray line = log.readLine();
    // The log entry ends without the full stop that the dialog puts after "integer". The text is
    // plain ASCII, so the conversion to Latin-1 loses nothing.
    QCOMPARE(line, "TApplication.HandleException \"" + text.toLatin1() + "\" is an invalid integer\n");
}

void WindowTest::closeButtonShowsStockCaptionAndIcon()
{
    auto *close = control<QPushButton>(w(), "BitBtn1");
    QCOMPARE(close->text(), QStringLiteral("&Close"));
    QVERIFY(!close->icon().isNull());
    for (const QPushButton *button : w().findChildren<QPushButton *>())
        QVERIFY2(!button->isDefault(), qPrintable(button->objectName()));
}

namespace {

enum class CloseBy { ClickingClose, AltC, AltCFromAnOutput, CloseCommand };

} // namespace

void WindowTest::closedBy_data()
{
    QTest::addColumn<CloseBy>("how");
    QTest::newRow("clicking Close") << CloseBy::ClickingClose;
    QTest::newRow("Alt+C") << CloseBy::AltC;
    QTest::newRow("Alt+C from an output field") << CloseBy::AltCFromAnOutput;
    QTest::newRow("the window's close command") << CloseBy::CloseCommand;
}

void WindowTest::closedBy()
{
    QFETCH(CloseBy, how);
    switch (how) {
    case CloseBy::ClickingClose:
        click(control(w(), "BitBtn1"));
        break;
    case CloseBy::AltCFromAnOutput:
        // Moves the focus into an edit first, then goes on to the same key press: the shortcut
        // must work while a text field receives the keys.
        click(control(w(), "e_fibo_aus"));
        [[fallthrough]];
    case CloseBy::AltC:
        // The shortcut comes from the ampersand in the caption "&Close".
        press(w(), Qt::Key_C, Qt::AltModifier);
        break;
    case CloseBy::CloseCommand:
        QVERIFY(w().close());
        break;
    }
    // The window may vanish a little after the click or key, so the test waits for it to be
    // hidden. The object itself lives on until cleanup().
    QVERIFY(eventually([&] { return !w().isVisible(); }));
}

ZORBELINGE_TEST_MAIN(WindowTest)
#include "tst_window.moc"

// The window as a pupil meets it: where everything stands, what it shows,
// where the focus goes, and what typing and clicking do.

#include <QFile>
#include <QFileInfo>
#include <QFontInfo>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

#include <limits>
#include <memory>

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
    void titleIsBlueAndLarger();
    void windowFontIsTheSansFace();
    void editsFitTheirFont();
    void controlsStayWhenResized();

    void startsInFirstInputWithItsTextSelected();
    void tabVisitsInputsButtonsOutputsClose();
    void tabSelectsTheWholeText();
    void clickSelectsOnReleaseThenPlacesTheCaret();
    void enterAndEscInAnEditPressNothing();
    void focusedButtonIsPressedByKey_data();
    void focusedButtonIsPressedByKey();

    void trafficLight_data();
    void trafficLight();
    void trafficLightSameResultWhenPressedAgain();
    void resultShowsFromItsStart();

    void numberRows_data();
    void numberRows();

    void notANumber_data();
    void notANumber();
    void pastedMegabyteReachesTheReportWhole();

    void closeButtonShowsStockCaptionAndIcon();
    void closedBy_data();
    void closedBy();

private:
    std::unique_ptr<Tf_zorbelinge> window_;
    QWidget &w() { return *window_; }
};

void WindowTest::init()
{
    window_ = TForm::Create<Tf_zorbelinge>();
    window_->show();
    QVERIFY(QTest::qWaitForWindowActive(window_.get()));
}

void WindowTest::cleanup()
{
    window_.reset();
}

void WindowTest::windowPlaceAndCaption()
{
    QCOMPARE(w().windowTitle(), QStringLiteral("Zorbelinge"));
    QCOMPARE(w().geometry(), QRect(471, 159, 592, 418)); // the client area, frame outside
    QCOMPARE(w().objectName(), QStringLiteral("f_zorbelinge"));
    const QList<QSize> sizes = w().windowIcon().availableSizes();
    for (int side : {16, 32, 48, 64})
        QVERIFY2(sizes.contains(QSize(side, side)), qPrintable(QString::number(side)));
}

void WindowTest::controls_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QRect>("place"); // labels: width and height follow the font, 0 here
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("pixels"); // 0: the window's font

    auto row = [](const char *name, const char *kind, QRect place, const char *text, int pixels) {
        QTest::newRow(name) << QString::fromLatin1(name) << QString::fromLatin1(kind) << place
                            << QString::fromUtf8(text) << pixels;
    };
    row("Label1", "QLabel", {28, 15, 0, 0}, "Zorbelinge in PASCAL", 24);
    row("e_summe", "QLineEdit", {32, 105, 56, 0}, "0", 21);
    row("e_fakult", "QLineEdit", {32, 168, 56, 0}, "0", 21);
    row("e_fibo", "QLineEdit", {32, 226, 56, 0}, "0", 21);
    row("e_ampel", "QLineEdit", {32, 293, 56, 0}, "-", 21);
    row("Label2", "QLabel", {32, 63, 0, 0}, "Eingabe", 21);
    row("Label3", "QLabel", {150, 63, 0, 0}, "Funktion ausführen", 21);
    row("Label4", "QLabel", {376, 64, 0, 0}, "Ausgabe", 21);
    row("b_summen", "QPushButton", {150, 105, 150, 30}, "Summen", 21);
    row("b_fakultaet", "QPushButton", {150, 166, 150, 30}, "Fakultät", 21);
    row("b_fibo", "QPushButton", {150, 226, 150, 30}, "Fibonacci", 21);
    row("b_ampel", "QPushButton", {150, 293, 150, 30}, "Ampelereignis", 21);
    row("e_summe_aus", "QLineEdit", {376, 105, 159, 0}, "0", 21);
    row("e_fakult_aus", "QLineEdit", {320, 166, 257, 0}, "0", 21);
    row("e_fibo_aus", "QLineEdit", {376, 226, 160, 0}, "0", 21);
    row("e_ampel_aus", "QLineEdit", {376, 293, 159, 0}, "-", 21);
    row("BitBtn1", "QPushButton", {376, 352, 159, 31}, "&Close", 19);
    row("Label5", "QLabel", {192, 200, 0, 0}, "(max. bis 20!)", 0);
}

void WindowTest::controls()
{
    QFETCH(QString, name);
    QFETCH(QString, kind);
    QFETCH(QRect, place);
    QFETCH(QString, text);
    QFETCH(int, pixels);

    QWidget *c = control(w(), qPrintable(name));
    QCOMPARE(c->metaObject()->className(), kind);
    QCOMPARE(c->pos(), place.topLeft());
    if (place.width() > 0)
        QCOMPARE(c->width(), place.width());
    if (place.height() > 0)
        QCOMPARE(c->height(), place.height());

    QString shown;
    if (auto *label = qobject_cast<QLabel *>(c)) {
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
    QCOMPARE(shown, text);

    if (pixels == 0) {
        QVERIFY(!c->testAttribute(Qt::WA_SetFont)); // the window's font
    } else {
        QVERIFY(c->testAttribute(Qt::WA_SetFont));
        QCOMPARE(c->font().family(), QStringLiteral("Arial"));
        QCOMPARE(QFontInfo(c->font()).pixelSize(), pixels);
    }
}

void WindowTest::titleIsBlueAndLarger()
{
    auto *title = control<QLabel>(w(), "Label1");
    QCOMPARE(title->palette().color(QPalette::Active, QPalette::WindowText), QColor(0, 0, 255));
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
    eventually([&] { return w().size() == QSize(900, 700); });
    QCOMPARE(w().size(), QSize(900, 700));
    for (auto *c : w().findChildren<QWidget *>())
        QCOMPARE(c->geometry(), before[c->objectName()]);
}

void WindowTest::startsInFirstInputWithItsTextSelected()
{
    QCOMPARE(focusName(), QStringLiteral("e_summe"));
    QCOMPARE(control<QLineEdit>(w(), "e_summe")->selectedText(), QStringLiteral("0"));
    typeText(w(), QStringLiteral("7"));
    QCOMPARE(read(w(), "e_summe"), QStringLiteral("7"));
}

void WindowTest::tabVisitsInputsButtonsOutputsClose()
{
    QStringList visited {focusName()};
    for (int i = 0; i < 13; ++i) {
        press(w(), Qt::Key_Tab);
        visited << focusName();
    }
    const QStringList expected {"e_summe", "e_fakult", "e_fibo", "e_ampel", "b_summen", "b_fakultaet",
        "b_fibo", "b_ampel", "e_summe_aus", "e_fakult_aus", "e_fibo_aus", "e_ampel_aus", "BitBtn1",
        "e_summe"};
    QCOMPARE(visited, expected);
}

void WindowTest::tabSelectsTheWholeText()
{
    control<QLineEdit>(w(), "e_fakult")->setText(QStringLiteral("123"));
    press(w(), Qt::Key_Tab);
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
    const QPoint inside(5, edit->height() / 2);

    QTest::mousePress(edit, Qt::LeftButton, Qt::NoModifier, inside);
    QCOMPARE(focusName(), QStringLiteral("e_fibo"));
    QTest::mouseRelease(edit, Qt::LeftButton, Qt::NoModifier, inside);
    QCOMPARE(edit->selectedText(), QStringLiteral("4711"));

    // Once it has the focus, a click places the caret as usual.
    QTest::mouseClick(edit, Qt::LeftButton, Qt::NoModifier, inside);
    QVERIFY(!edit->hasSelectedText());
    typeText(w(), QStringLiteral("9"));
    QCOMPARE(edit->text(), QStringLiteral("94711"));
}

void WindowTest::enterAndEscInAnEditPressNothing()
{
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
    press(w(), Qt::Key_Tab); // from the last input to the first button
    QCOMPARE(focusName(), QStringLiteral("b_summen"));
    for (int i = 0; i < 3; ++i)
        press(w(), Qt::Key_Tab);
    QCOMPARE(focusName(), QStringLiteral("b_ampel"));
    press(w(), key);
    eventually([&] { return read(w(), "e_ampel_aus") == QStringLiteral("Kreuzung räumen"); });
    QCOMPARE(read(w(), "e_ampel_aus"), QStringLiteral("Kreuzung räumen"));
}

void WindowTest::trafficLight_data()
{
    QTest::addColumn<QString>("colour");
    QTest::addColumn<QString>("event");
    auto row = [](const char *name, const QString &colour, const char *event) {
        QTest::newRow(name) << colour << QString::fromUtf8(event);
    };
    row("rot", QStringLiteral("rot"), "Halt");
    row("gelb", QStringLiteral("gelb"), "Kreuzung räumen");
    row("grün", QString::fromUtf8("grün"), "Freie Fahrt");
    row("initial dash", QStringLiteral("-"), "Ampelausfall");
    row("empty", QString(), "Ampelausfall");
    row("capital Rot", QStringLiteral("Rot"), "Ampelausfall");
    row("ROT", QStringLiteral("ROT"), "Ampelausfall");
    row("blank before", QStringLiteral(" rot"), "Ampelausfall");
    row("blank behind", QStringLiteral("rot "), "Ampelausfall");
    row("gruen", QStringLiteral("gruen"), "Ampelausfall");
    row("rot and twenty blanks", QStringLiteral("rot") + QString(20, u' '), "Ampelausfall");
    row("grün with a combining diaeresis", QString::fromUtf8("gru\u0308n"), "Ampelausfall");
    // 19 + 2 bytes: the cut to twenty bytes splits the ü.
    row("cut through a two-byte letter", QString(19, u'x') + QString::fromUtf8("ü"), "Ampelausfall");
}

void WindowTest::trafficLight()
{
    QFETCH(QString, colour);
    QFETCH(QString, event);
    typeInto(w(), "e_ampel", colour);
    QCOMPARE(read(w(), "e_ampel"), colour);
    click(control(w(), "b_ampel"));
    QCOMPARE(read(w(), "e_ampel_aus"), event);
}

void WindowTest::resultShowsFromItsStart()
{
    // "Kreuzung räumen" is wider than its field: the start stays in sight.
    typeInto(w(), "e_ampel", QStringLiteral("gelb"));
    click(control(w(), "b_ampel"));
    auto *output = control<QLineEdit>(w(), "e_ampel_aus");
    QCOMPARE(output->text(), QStringLiteral("Kreuzung räumen"));
    QCOMPARE(output->cursorPosition(), 0);
}

void WindowTest::trafficLightSameResultWhenPressedAgain()
{
    typeInto(w(), "e_ampel", QStringLiteral("rot"));
    click(control(w(), "b_ampel"));
    control<QLineEdit>(w(), "e_ampel_aus")->setText(QStringLiteral("scribbled over"));
    click(control(w(), "b_ampel"));
    QCOMPARE(read(w(), "e_ampel_aus"), QStringLiteral("Halt"));
}

namespace {

// A number row of the window: where its number goes in, the button that
// computes, and where the result comes out.
struct NumberRow
{
    const char *input;
    const char *button;
    const char *output;
};

constexpr NumberRow kSumme {"e_summe", "b_summen", "e_summe_aus"};
constexpr NumberRow kFakult {"e_fakult", "b_fakultaet", "e_fakult_aus"};
constexpr NumberRow kFibo {"e_fibo", "b_fibo", "e_fibo_aus"};
constexpr NumberRow kNumberRows[] = {kSumme, kFakult, kFibo};

void addRowColumns()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("output");
}

QTestData &newRow(const NumberRow &row, const char *name)
{
    return QTest::newRow(name) << row.input << row.button << row.output;
}

} // namespace

void WindowTest::numberRows_data()
{
    addRowColumns();
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("result");

    auto add = [](const NumberRow &row, const char *name, const char *text, const char *result) {
        newRow(row, name) << text << result;
    };

    add(kSumme, "sum of 0", "0", "0");
    add(kSumme, "sum of 1", "1", "1");
    add(kSumme, "sum of 10", "10", "55");
    add(kSumme, "sum of 100", "100", "5050");
    add(kSumme, "sum of -7", "-7", "0");
    add(kSumme, "largest correct sum", "65535", "2147450880");
    add(kSumme, "first wrapped sum", "65536", "-2147450880");
    add(kSumme, "sum of the largest input", "2147483647", "-1073741824");
    add(kSumme, "sum of hexadecimal $A", "$A", "55");
    add(kSumme, "sum of 4294967306, read as 10", "4294967306", "55");
    add(kSumme, "sum with blanks in front", "  10", "55");

    add(kFakult, "0!", "0", "1");
    add(kFakult, "1!", "1", "1");
    add(kFakult, "5!", "5", "120");
    add(kFakult, "(-3)!", "-3", "1");
    add(kFakult, "largest correct factorial", "20", "2432902008176640000");
    add(kFakult, "first wrapped factorial", "21", "-4249290049419214848");
    add(kFakult, "25!", "25", "7034535277573963776");
    add(kFakult, "65!", "65", "-9223372036854775808");
    add(kFakult, "66! holds 64 factors of two", "66", "0");
    add(kFakult, "factorial of the largest input", "2147483647", "0");
    add(kFakult, "4294967316, read as 20", "4294967316", "2432902008176640000");
    add(kFakult, "most negative input", "-2147483648", "1");

    add(kFibo, "fibo 0", "0", "0");
    add(kFibo, "fibo 1", "1", "1");
    add(kFibo, "fibo 2", "2", "2");
    add(kFibo, "fibo 6", "6", "13");
    add(kFibo, "fibo 10", "10", "89");
    add(kFibo, "fibo 20", "20", "10946");
    add(kFibo, "fibo 50", "50", "20365011074");
    add(kFibo, "largest correct fibo", "91", "7540113804746346429");
    add(kFibo, "first wrapped fibo", "92", "-6246583658587674878");
    add(kFibo, "negative fibo", "-5", "0");
    add(kFibo, "most negative fibo", "-2147483648", "0");
    add(kFibo, "fibo of 4294967297, read as 1", "4294967297", "1");
    add(kFibo, "fibo of %110", "%110", "13");
}

void WindowTest::numberRows()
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

void WindowTest::notANumber_data()
{
    addRowColumns();
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("pasted"); // what no keyboard types is pasted

    const QString digits256(256, u'1');
    for (const NumberRow &row : kNumberRows) {
        auto add = [&](const char *what, const QString &text, bool pasted = false) {
            QTest::addRow("%s %s", row.input, what)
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
    const QString before = read(w(), qPrintable(output));

    if (pasted)
        pasteInto(w(), qPrintable(input), text);
    else
        typeInto(w(), qPrintable(input), text);
    for (int round = 0; round < 2; ++round) {
        DialogSeen seen;
        whenDialogShows(seen, [](QMessageBox &box) { clickButtonOf(box, QStringLiteral("&OK")); });
        click(control(w(), qPrintable(button)));
        QVERIFY2(seen.shown, "no dialog");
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

void WindowTest::pastedMegabyteReachesTheReportWhole()
{
    // No length limit: a megabyte pasted stands whole in the field, is read
    // whole, and stands whole in the log; the dialog shows what fits of it.
    const QString text = QStringLiteral("12 ").repeated(1024 * 1024 / 3);
    const QString file = QString::fromStdString(Application->DebugLog().FileName());
    QVERIFY2(!file.isEmpty(), "run with --debug-log=FILE");
    Application->DebugLog().WaitWritten(5000);
    const qint64 before = QFileInfo(file).size();

    pasteInto(w(), "e_summe", text);
    QCOMPARE(read(w(), "e_summe"), text);
    DialogSeen seen;
    whenDialogShows(seen, [](QMessageBox &box) { clickButtonOf(box, QStringLiteral("&OK")); });
    click(control(w(), "b_summen"));
    QVERIFY(seen.shown);
    QVERIFY(w().screen()->availableGeometry().contains(seen.frame));

    QVERIFY(Application->DebugLog().WaitWritten(5000));
    QFile log(file);
    QVERIFY(log.open(QIODevice::ReadOnly));
    log.seek(before);
    const QByteArray line = log.readLine();
    QCOMPARE(line, "TApplication.HandleException \"" + text.toLatin1() + "\" is an invalid integer\n");
}

void WindowTest::closeButtonShowsStockCaptionAndIcon()
{
    auto *close = control<QPushButton>(w(), "BitBtn1");
    QCOMPARE(close->text(), QStringLiteral("&Close"));
    QVERIFY(!close->icon().isNull());
    for (const char *name : {"b_summen", "b_fakultaet", "b_fibo", "b_ampel", "BitBtn1"})
        QVERIFY(!control<QPushButton>(w(), name)->isDefault());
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
        click(control(w(), "e_fibo_aus"));
        [[fallthrough]];
    case CloseBy::AltC:
        press(w(), Qt::Key_C, Qt::AltModifier);
        break;
    case CloseBy::CloseCommand:
        QVERIFY(w().close());
        break;
    }
    QVERIFY(eventually([&] { return !w().isVisible(); }));
}

ZORBELINGE_TEST_MAIN(WindowTest)
#include "tst_window.moc"

// The window in the desktop's colour schemes, light and dark: texts in a
// colour of the form's own choosing and the close glyph must stay readable
// on what they are painted on, measured from the pixels the window shows.

#include <QLabel>
#include <QPainter>
#include <QPushButton>

#include <algorithm>
#include <cmath>
#include <memory>

#include "app/form/tform.h"
#include "tests/gui/person.h"
#include "tests/gui/testmain.h"
#include "ui_tcolours.h"
#include "uzorbelinge.h"

using namespace person;

// Texts of several colours on labels, an edit, a button, and on a light panel
// of their own, all chosen by the form as the window's heading is.
class Tf_colours : public TForm, public Ui::Tf_colours
{
    Q_OBJECT

public:
    using TForm::TForm;

protected:
    bool LoadFormResource() override
    {
        setupUi(this);
        return true;
    }
};

namespace {

// The contrast of two colours as the Web Content Accessibility Guidelines
// measure it, from 1 to 21; text needs 4.5, a symbol 3.
double luminance(QColor colour)
{
    const auto linear
        = [](double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF())
        + 0.0722 * linear(colour.blueF());
}

double contrast(QColor a, QColor b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// A colour scheme as qt6ct stores it: the 21 colours of a palette's roles
// in the order of QPalette::ColorRole, for every colour group.
QPalette scheme(const char *colours)
{
    QPalette palette;
    const QStringList list = QString::fromLatin1(colours).split(QStringLiteral(", "));
    for (int role = 0; role < list.size(); ++role)
        palette.setColor(static_cast<QPalette::ColorRole>(role), QColor(list[role]));
    return palette;
}

// qt6ct's own schemes, light and dark ("active_colors" of its .conf files).
const char *const kAiry
    = "#ff000000, #ffdcdcdc, #ffdcdcdc, #ff5e5c5b, #ff646464, #ffe1e1e1, #ff000000, #ff0a0a0a, "
      "#ff0a0a0a, #ffc8c8c8, #ffffffff, #ffe7e4e0, #ff0986d3, #ff0a0a0a, #ff0986d3, #ffa70b06, "
      "#ff5c5b5a, #ffffffff, #ff646464, #ff050505, #80000000";
const char *const kSand
    = "#ff000000, #ffffffdc, #ff979797, #ff5e5c5b, #ff302f2e, #ff4a4947, #ff000000, #ff000000, "
      "#ff000000, #ffffffdc, #ffffffdc, #ffe7e4e0, #ff5f5b5d, #fff9f9f9, #ff0986d3, #ffa70b06, "
      "#ffffffdc, #ff000000, #ff3f3f36, #ff000000, #80000000";
const char *const kDarker
    = "#ffffffff, #ff424245, #ff979797, #ff5e5c5b, #ff302f2e, #ff4a4947, #ffffffff, #ffffffff, "
      "#ffffffff, #ff3d3d3d, #ff222020, #ffe7e4e0, #ff12608a, #fff9f9f9, #ff0986d3, #ffa70b06, "
      "#ff5c5b5a, #ffffffff, #ff3f3f36, #ffffffff, #80ffffff";
const char *const kWaves
    = "#ffb0b0b0, #ff010b2c, #ff979797, #ff5e5c5b, #ff302f2e, #ff4a4947, #ffb0b0b0, #ffb0b0b0, "
      "#ffb0b0b0, #ff010b2c, #ff010b2c, #ffb0b0b0, #ff302f2e, #ffb0b0b0, #ff0986d3, #ffa70b06, "
      "#ff5c5b5a, #ffffffff, #ff0a0a0a, #ffffffff, #80b0b0b0";
// Mid grey with black text: there the blue must get darker, not lighter.
const char *const kDusk
    = "#ff000000, #ff7f7f7f, #ffffffff, #ffcbc7c4, #ff7f7f7f, #ffb8b5b2, #ff000000, #ffffffff, "
      "#ff000000, #ff7f7f7f, #ff7f7f7f, #ff707070, #ff308cc6, #ffffffff, #ff0000ff, #ffff00ff, "
      "#ff7f7f7f, #ff000000, #ff7f7f7f, #ff000000, #80000000";

// What a control shows in the middle half of its height, as painted into
// its window: the text, and how well it stands out from the ground it is
// painted on. The area runs from `left` pixels inside the control's left
// edge to its right edge plus `right` (a label's text may reach its own
// edges; an edit or a button has a frame of its own), and its rightmost
// column, beside the text, shows the ground of each line (which may be
// shaded from top to bottom). The colour that stands out most from the
// ground of its line is the text's: the inside of a stroke is painted in the
// text's colour itself, its edges blend into the ground.
struct Painted
{
    QColor text;
    QColor ground; // where the text stands out least
    double contrast = 1.0;
};

Painted paintedOn(QWidget &control, int left, int right)
{
    QWidget *window = control.window();
    const QRect middle(left, control.height() / 4, control.width() - left + right, control.height() / 2);
    const QImage image = window->grab(middle.translated(control.mapTo(window, QPoint(0, 0)))).toImage();
    const auto ground = [&image](int y) { return image.pixelColor(image.width() - 1, y); };
    Painted painted;
    double most = 0.0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (const double c = contrast(image.pixelColor(x, y), ground(y)); c > most) {
                most = c;
                painted.text = image.pixelColor(x, y);
            }
        }
    }
    painted.contrast = most;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixelColor(x, y) == painted.text
                && contrast(painted.text, ground(y)) <= painted.contrast) {
                painted.contrast = contrast(painted.text, ground(y));
                painted.ground = ground(y);
            }
        }
    }
    return painted;
}

// The close glyph as the button paints it: the pixels that change when the
// glyph is taken away, each against what shows there without it; the
// strongest contrast is that of the glyph's solid inside against the face.
double glyphContrast(QPushButton &button)
{
    const QImage with = button.grab().toImage();
    const QIcon glyph = button.icon();
    QPixmap nothing(button.iconSize());
    nothing.fill(Qt::transparent);
    button.setIcon(QIcon(nothing));
    const QImage without = button.grab().toImage();
    button.setIcon(glyph);
    double strongest = 1.0;
    for (int y = 0; y < with.height(); ++y)
        for (int x = 0; x < with.width(); ++x)
            strongest = std::max(strongest, contrast(with.pixelColor(x, y), without.pixelColor(x, y)));
    return strongest;
}

const QColor kBlue(0, 0, 255); // the heading's colour in the form

} // namespace

class DarkSchemeTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void startedInAScheme_data();
    void startedInAScheme();
    void schemeSwitchedWhileRunning();
    void everyChosenTextColourOnWhatItIsPaintedOn_data();
    void everyChosenTextColourOnWhatItIsPaintedOn();

private:
    template<class T>
    std::unique_ptr<T> shown();
    void checkHeading(QWidget &window, bool listedBlue);
    void checkCloseGlyph(QWidget &window, bool stock);

    QPalette light_;
    QImage stockGlyph_;
};

void DarkSchemeTest::initTestCase()
{
    light_ = QApplication::palette();
    stockGlyph_
        = QImage(QStringLiteral(":/qt-project.org/styles/commonstyle/images/standardbutton-close-16.png"));
    QVERIFY(!stockGlyph_.isNull());
}

void DarkSchemeTest::cleanup()
{
    QApplication::setPalette(light_);
}

template<class T>
std::unique_ptr<T> DarkSchemeTest::shown()
{
    auto window = TForm::Create<T>();
    window->show();
    if (!QTest::qWaitForWindowActive(window.get()))
        qWarning("the window did not become active");
    return window;
}

void DarkSchemeTest::checkHeading(QWidget &window, bool listedBlue)
{
    const Painted heading = paintedOn(*control(window, "Label1"), 0, 3);
    QVERIFY2(heading.contrast >= 4.5,
        qPrintable(QStringLiteral("the heading in %1 on %2: %3:1")
                       .arg(heading.text.name(), heading.ground.name())
                       .arg(heading.contrast, 0, 'f', 2)));
    QCOMPARE(heading.text.hsvHue(), kBlue.hsvHue()); // still blue
    if (listedBlue)
        QCOMPARE(heading.text, kBlue);
    else
        QVERIFY(heading.text != kBlue);
}

void DarkSchemeTest::checkCloseGlyph(QWidget &window, bool stock)
{
    auto *close = control<QPushButton>(window, "BitBtn1");
    const double seen = glyphContrast(*close);
    QVERIFY2(
        seen >= 3.0, qPrintable(QStringLiteral("the close glyph stands out at %1:1").arg(seen, 0, 'f', 2)));
    const QImage glyph = close->icon().pixmap(QSize(16, 16), 1.0).toImage();
    QCOMPARE(glyph.convertToFormat(QImage::Format_ARGB32_Premultiplied)
            == stockGlyph_.convertToFormat(QImage::Format_ARGB32_Premultiplied),
        stock);
}

void DarkSchemeTest::startedInAScheme_data()
{
    QTest::addColumn<QPalette>("palette");
    QTest::addColumn<bool>("listedBlue"); // the blue reads there as it is
    QTest::addColumn<bool>("stockGlyph"); // the dark stock glyph reads there as it is

    QTest::newRow("the style's own light palette") << light_ << true << true;
    QTest::newRow("airy, white") << scheme(kAiry) << true << true;
    QTest::newRow("sand, light yellow") << scheme(kSand) << true << true;
    QTest::newRow("dusk, mid grey with black text") << scheme(kDusk) << false << true;
    QTest::newRow("darker, dark grey") << scheme(kDarker) << false << false;
    QTest::newRow("waves, dark blue") << scheme(kWaves) << false << false;
}

void DarkSchemeTest::startedInAScheme()
{
    QFETCH(QPalette, palette);
    QFETCH(bool, listedBlue);
    QFETCH(bool, stockGlyph);
    QApplication::setPalette(palette);
    const auto window = shown<Tf_zorbelinge>();
    checkHeading(*window, listedBlue);
    checkCloseGlyph(*window, stockGlyph);
    // The other texts keep the scheme's own colour.
    QCOMPARE(paintedOn(*control(*window, "Label2"), 0, 3).text, palette.color(QPalette::WindowText));
}

void DarkSchemeTest::schemeSwitchedWhileRunning()
{
    const auto window = shown<Tf_zorbelinge>();
    checkHeading(*window, true);

    QApplication::setPalette(scheme(kDarker));
    QVERIFY(eventually(
        [&] { return control(*window, "Label1")->palette().color(QPalette::WindowText) != kBlue; }));
    checkHeading(*window, false);
    checkCloseGlyph(*window, false);

    QApplication::setPalette(scheme(kDusk)); // mid grey: darker than the blue now
    QVERIFY(eventually([&] {
        return luminance(control(*window, "Label1")->palette().color(QPalette::WindowText))
            < luminance(kBlue);
    }));
    checkHeading(*window, false);
    checkCloseGlyph(*window, true);

    QApplication::setPalette(light_);
    eventually([&] { return control(*window, "Label1")->palette().color(QPalette::WindowText) == kBlue; });
    QCOMPARE(control(*window, "Label1")->palette().color(QPalette::WindowText), kBlue);
    checkHeading(*window, true);
    checkCloseGlyph(*window, true);
}

void DarkSchemeTest::everyChosenTextColourOnWhatItIsPaintedOn_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("left"); // where the area to look at begins and ends (see paintedOn)
    QTest::addColumn<int>("right");
    QTest::addColumn<QColor>("chosen");
    QTest::addColumn<bool>("keptInTheDark");

    QTest::newRow("label on the window") << "l_red" << 0 << 3 << QColor(176, 0, 0) << false;
    QTest::newRow("edit on its base") << "e_green" << 3 << -3 << QColor(0, 100, 0) << false;
    QTest::newRow("button on its face") << "b_purple" << 3 << -4 << QColor(128, 0, 128) << false;
    // A light panel that fills itself lies between it and the dark window.
    QTest::newRow("label on a white panel") << "l_blue_on_white" << 0 << 3 << kBlue << true;
    // A ground that the label names but does not fill is not what it shows.
    QTest::newRow("label with an unfilled white ground")
        << "l_red_on_unfilled_white" << 0 << 3 << QColor(176, 0, 0) << false;
}

void DarkSchemeTest::everyChosenTextColourOnWhatItIsPaintedOn()
{
    QFETCH(QString, name);
    QFETCH(int, left);
    QFETCH(int, right);
    QFETCH(QColor, chosen);
    QFETCH(bool, keptInTheDark);

    for (const char *colours : {kDarker, kWaves}) {
        QApplication::setPalette(scheme(colours));
        const auto window = shown<Tf_colours>();
        // No control has the focus: a selection would show in the scheme's
        // highlight colours.
        window->setFocus();
        const Painted painted = paintedOn(*control(*window, qPrintable(name)), left, right);
        QVERIFY2(painted.contrast >= 4.5,
            qPrintable(QStringLiteral("%1 on %2: %3:1")
                           .arg(painted.text.name(), painted.ground.name())
                           .arg(painted.contrast, 0, 'f', 2)));
        QCOMPARE(painted.text.hsvHue(), chosen.hsvHue());
        QCOMPARE(painted.text == chosen, keptInTheDark);
    }
}

ZORBELINGE_TEST_MAIN(DarkSchemeTest)
#include "tst_darkscheme.moc"

// A window set up from its form description (app/form/formbuilder.h): while
// the generated code gives its controls their fonts, and until the form's
// properties have given the rest, font changes are held back, so that each
// control lays its text out once, in its final font.

#include <QLineEdit>
#include <QPointer>

#include <memory>

#include "app/form/formbuilder.h"
#include "tests/gui/testmain.h"
#include "uzorbelinge.h"

namespace {

// An edit that notes each font change it is told of, and whether the form
// was still being set up then.
class WatchedEdit final : public QLineEdit
{
public:
    using QLineEdit::QLineEdit;

    struct Change
    {
        QFont font;
        bool whileSettingUp;
    };
    QList<Change> changes;

    static inline bool settingUp = false;

protected:
    void changeEvent(QEvent *event) override
    {
        if (event->type() == QEvent::FontChange)
            changes.append({font(), settingUp});
        QLineEdit::changeEvent(event);
    }
};

// What the generated code of a form does with the watched edit's font.
enum class Setup {
    NoFont, // the form gives it none
    OwnFont, // the form gives it a family and a size
    PixelSizeAfter, // the form gives it a family, its properties the pixel size
    WindowFont, // the form gives the window a font, which the edit takes up
    RemovedOnTheWay, // a second edit that gets a font and is deleted again
};

QFont Arial(int pointSize)
{
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(pointSize);
    return font;
}

// Counts the font changes that reach each widget. Installed on the
// application before a window is built: the filter that holds font changes
// back while it is built comes later, and so is asked first.
class FontChangeCounter final : public QObject
{
public:
    FontChangeCounter() { QCoreApplication::instance()->installEventFilter(this); }
    ~FontChangeCounter() override { QCoreApplication::instance()->removeEventFilter(this); }
    FontChangeCounter(const FontChangeCounter &) = delete;
    FontChangeCounter &operator=(const FontChangeCounter &) = delete;

    QHash<const QObject *, int> counts;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::FontChange)
            ++counts[watched];
        return false;
    }
};

} // namespace

Q_DECLARE_METATYPE(Setup)

class FormBuildTest : public QObject
{
    Q_OBJECT

private slots:
    void eachControlTakesItsFontOnce_data();
    void eachControlTakesItsFontOnce();
    void widgetsBesideTheFormAreNotHeldBack();
    void fontChangesReachTheControlsOnceBuilt();
    void theWindowsControlsLayTheirTextOutOnce();
};

void FormBuildTest::eachControlTakesItsFontOnce_data()
{
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<int>("changes"); // how many the edit is told of
    QTest::addColumn<int>("pixelSize"); // of its final font; 0: any

    QTest::newRow("no font of its own") << Setup::NoFont << 0 << 0;
    QTest::newRow("a font of its own") << Setup::OwnFont << 1 << 0;
    QTest::newRow("a family, then its pixel size from a property") << Setup::PixelSizeAfter << 1 << 19;
    QTest::newRow("the window's font") << Setup::WindowFont << 1 << 0;
    QTest::newRow("another control deleted on the way") << Setup::RemovedOnTheWay << 1 << 0;
}

void FormBuildTest::eachControlTakesItsFontOnce()
{
    QFETCH(Setup, setup);
    QFETCH(int, changes);
    QFETCH(int, pixelSize);

    QWidget window;
    WatchedEdit *edit = nullptr;
    const bool built = app::BuildForm(window, [&] {
        WatchedEdit::settingUp = true;
        edit = new WatchedEdit(&window);
        switch (setup) {
        case Setup::NoFont:
            break;
        case Setup::OwnFont:
            edit->setFont(Arial(30));
            break;
        case Setup::PixelSizeAfter:
            edit->setFont(QFont(QStringLiteral("Arial")));
            edit->setProperty("fontPixelSize", 19);
            break;
        case Setup::WindowFont:
            window.setFont(Arial(30));
            break;
        case Setup::RemovedOnTheWay: {
            auto *gone = new WatchedEdit(&window);
            gone->setFont(Arial(30));
            delete gone;
            edit->setFont(Arial(30));
            break;
        }
        }
        WatchedEdit::settingUp = false;
        return true;
    });
    QVERIFY(built);

    QCOMPARE(edit->changes.size(), changes);
    for (const WatchedEdit::Change &change : std::as_const(edit->changes)) {
        QVERIFY2(!change.whileSettingUp, "a font change reached the edit while the form was set up");
        QCOMPARE(change.font, edit->font());
    }
    if (pixelSize)
        QCOMPARE(edit->font().pixelSize(), pixelSize);
}

void FormBuildTest::widgetsBesideTheFormAreNotHeldBack()
{
    // A widget of another window changes its font while a form is set up:
    // it is told at once, and not again afterwards.
    QWidget window;
    WatchedEdit beside;
    QVERIFY(app::BuildForm(window, [&] {
        WatchedEdit::settingUp = true;
        new WatchedEdit(&window);
        beside.setFont(Arial(30));
        WatchedEdit::settingUp = false;
        return true;
    }));
    QCOMPARE(beside.changes.size(), 1);
    QVERIFY(beside.changes[0].whileSettingUp);
}

void FormBuildTest::fontChangesReachTheControlsOnceBuilt()
{
    QWidget window;
    WatchedEdit *edit = nullptr;
    QVERIFY(app::BuildForm(window, [&] {
        edit = new WatchedEdit(&window);
        return true;
    }));
    edit->setFont(Arial(30));
    QCOMPARE(edit->changes.size(), 1);
    QCOMPARE(edit->changes[0].font, Arial(30));
}

void FormBuildTest::theWindowsControlsLayTheirTextOutOnce()
{
    // The program's own window: its form gives each control a family, its
    // properties the pixel size. Each control is told of one change of font
    // at most, and every one whose font the form sets of exactly one.
    FontChangeCounter counter;
    const auto window = TForm::Create<Tf_zorbelinge>();
    const QList<QWidget *> controls = window->findChildren<QWidget *>();
    QVERIFY(!controls.isEmpty());
    for (const QWidget *control : controls) {
        const int told = counter.counts.value(control);
        QVERIFY2(told <= 1,
            qPrintable(
                QStringLiteral("%1 was told of %2 font changes").arg(control->objectName()).arg(told)));
        if (control->property("fontPixelSize").isValid())
            QVERIFY2(told == 1, qPrintable(control->objectName() + " was never told of its font"));
    }
}

ZORBELINGE_TEST_MAIN(FormBuildTest)
#include "tst_formbuild.moc"

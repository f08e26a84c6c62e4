/*
 * Checks the reading widgets in a real window, first by measuring and then by using them. The
 * earlier tests set the scale and width stores directly and compare positions, insets and taps.
 * The sheet tests go through the slider instead, with preferences held in memory, so that one step
 * can be followed from the key press to the stored value, the scale store and the text sizes.
 */
#include "app/theme/app_icons.h"
#include "app/theme/reading_notifiers.h"
#include "app/theme/reading_stores.h"
#include "app/widgets/reading/reading_scale_sheet.h"
#include "tests/app/widgets/widget_window.h"
#include "tests/doubles/memory_preferences.h"

#include <QFont>
#include <QTest>

#include <functional>
#include <optional>

namespace tavoni {
namespace {

// Has to wrap at 240 px. With a single line, the middle of the text and the middle of its first
// line would be the same, and the alignment checks could not tell them apart. It is pasted into a
// QML string, so it must hold no quotes, backslashes or line breaks.
const char *const kLongText = "오늘 배운 내용을 한 번 더 떠올리고, 헷갈렸던 개념은 예시와 함께 다시 정리해 보세요. "
                              "다음 시간에 이어질 내용과도 연결해 보면 좋아요.";

class ReadingPiecesTest : public test::WidgetWindow
{
protected:
    ReadingScaleStore *scales() { return container.read(readingScaleStoreProvider); }
    ReadingWidthStore *widths() { return container.read(readingWidthStoreProvider); }

    /// The middle of the first line of the text item `name`, in the coordinates of `in`.
    double firstLineMiddle(const char *name, QQuickItem *in) const
    {
        QQuickItem *text = find(name);
        // The average over all lines, which is right as long as they share one height: 72 px in 3
        // lines makes 24 a line and puts the first middle at 12.
        const double lineHeight = text->property("contentHeight").toDouble() / text->property("lineCount").toInt();
        return text->mapToItem(in, QPointF(0, lineHeight / 2)).y();
    }
    double middleOf(const char *name, QQuickItem *in) const
    {
        QQuickItem *item = find(name);
        return item->mapToItem(in, QPointF(0, item->height() / 2)).y();
    }
};

TEST_F(ReadingPiecesTest, TheCheckBoxAndTheTrailingToolsStayOnTheFirstLineOfTheirTextAtEveryReadingSize)
{
    const QByteArray text = QByteArray("plainText: \"") + kLongText + "\"";
    ASSERT_TRUE(load(R"(
        Column {
            Row {
                objectName: "checkRow"
                StudyCheckBox { ticked: true }
                ReadingText { objectName: "checkText"; role: "bodyStrong"; width: 240; )"
        + text + R"( }
            }
            Row {
                objectName: "headingRow"
                ReadingText { objectName: "heading"; role: "subheading"; width: 240; )"
        + text + R"( }
                ReadingFirstLineTrailing { Rectangle { objectName: "tool"; width: 18; height: 18 } }
            }
        })"));

    // The smallest, the normal and the largest scale, switched within one loaded scene, so the
    // rows must realign themselves when the store changes.
    for (const ReadingScale scale : { ReadingScale::p80, ReadingScale::p100, ReadingScale::p120 }) {
        SCOPED_TRACE(readingScaleName(scale).toStdString());
        scales()->select(scale);
        ASSERT_GE(find("checkText")->property("lineCount").toInt(), 2);
        ASSERT_GE(find("heading")->property("lineCount").toInt(), 2);

        QQuickItem *checkRow = find("checkRow");
        // The check icon sits 2 px below the middle of the first line, while the tool further down
        // is level with it.
        EXPECT_NEAR(middleOf("studyCheckIcon", checkRow), firstLineMiddle("checkText", checkRow) + 2, 0.5);
        QQuickItem *headingRow = find("headingRow");
        EXPECT_NEAR(middleOf("tool", headingRow), firstLineMiddle("heading", headingRow), 0.5);
    }
}

TEST_F(ReadingPiecesTest, AReadingCardIsRoomierInsideTheReadingColumnInEitherMode)
{
    ASSERT_TRUE(load(R"(
        WideReadingScope {
            width: 600; height: 200
            ReadingCard {
                objectName: "inColumn"
                width: parent.width
                ReadingText { objectName: "inColumnText"; width: parent.width; plainText: "가나다" }
            }
        }
        ReadingCard {
            objectName: "elsewhere"
            y: 300; width: 600
            ReadingText { objectName: "elsewhereText"; width: parent.width; plainText: "가나다" }
        })"));

    struct Case
    {
        const char *card;
        const char *text;
        ReadingWidthMode mode;
        double sideInset;
    };
    // Only the card inside WideReadingScope gets 28 px at the sides, whichever mode is chosen. The
    // card outside is 600 px wide, so its 16 px on each side leave 568 for the text.
    const Case cases[] = {
        { "inColumn", "inColumnText", ReadingWidthMode::readable, 28 },
        { "inColumn", "inColumnText", ReadingWidthMode::wide, 28 },
        { "elsewhere", "elsewhereText", ReadingWidthMode::readable, 16 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.card);
        widths()->select(c.mode);
        QQuickItem *card = find(c.card);
        QQuickItem *text = find(c.text);
        const QPointF at = text->mapToItem(card, QPointF(0, 0));
        EXPECT_EQ(at, QPointF(c.sideInset, 16));
        EXPECT_EQ(text->width(), card->width() - 2 * c.sideInset);
        // The space above and below is 16 px each in every case; only the sides differ.
        EXPECT_EQ(card->height(), text->height() + 32);
    }
}

TEST_F(ReadingPiecesTest, ATapAnywhereOnTheCheckBoxReachesItsHandler)
{
    // The handler written here does the flipping, so a changed icon shows that the tap arrived
    // once.
    ASSERT_TRUE(load("StudyCheckBox { objectName: \"check\"; onTapped: ticked = !ticked }"));
    QQuickItem *check = find("check");
    QQuickItem *icon = find("studyCheckIcon");
    EXPECT_EQ(icon->property("text").toString(), AppIcons::unticked());

    // The space after the box takes taps as well.
    click(check->mapToScene(QPointF(check->width() - 2, check->height() / 2)).toPoint());

    EXPECT_EQ(icon->property("text").toString(), AppIcons::ticked());
    EXPECT_EQ(icon->property("color").value<QColor>(), QColor(0xFF10B981));
}

// The run's reading notifiers remember choices in the fixture's preferences.
struct HeldPreferences
{
    prefs::MemoryPreferences preferences;
};

state::Overrides rememberingIn(prefs::Preferences &preferences)
{
    state::Overrides overrides;
    withReadingPreferences(overrides, preferences);
    return overrides;
}

// HeldPreferences must stay first in the list of bases. Bases are built in that order, so the
// preferences exist when the overrides made from them go to WidgetWindow's constructor, and they
// are destroyed after it. As a member of this class they would be built too late.
class ReadingScaleSheetTest : private HeldPreferences, public test::WidgetWindow
{
protected:
    ReadingScaleSheetTest()
        : WidgetWindow(rememberingIn(preferences))
    {
    }

    int pixelSizeOf(const char *name) const { return find(name)->property("font").value<QFont>().pixelSize(); }
    // Reads the preferences rather than the store, so that a choice kept only in the store would
    // be noticed.
    std::optional<QString> stored() const { return preferences.getString(ReadingScaleNotifier::preferenceKey); }
};

TEST_F(ReadingScaleSheetTest, EveryStepOfTheSliderIsStoredAtOnceAndTheTextFollowsIt)
{
    ASSERT_TRUE(load(R"(
        Column {
            width: 360
            ReadingScaleSheetBody {}
            CardTitleRow { width: 360; title: "1강 요약" }
        })"));
    QQuickItem *slider = find("readingScaleSlider");
    // Keys go to the item with focus, so the slider takes it before each one. The lambda hides the
    // fixture's method of the same name, hence the qualified call.
    const auto press = [&](Qt::Key key) {
        slider->forceActiveFocus();
        WidgetWindow::press(key);
    };
    const auto clickStart = [&] {
        // The track begins after the left padding, so this point stands for the lowest value.
        const double start = slider->property("leftPadding").toDouble();
        click(slider->mapToScene(QPointF(start, slider->height() / 2)).toPoint());
    };

    struct Step
    {
        const char *what;
        std::function<void()> act;
        const char *scale;
        int bodySize;
        int titleSize;
    };
    // Each step starts where the one before it ended, the first at p100, so their order matters.
    // The sizes fit 17 px for the body and 20 px for the title at p100, rounded: 17 x 1.1 = 18.7
    // gives 19. From p80 to p85 the body goes from 13.6 to 14.45 and stays at 14, while the title
    // grows from 16 to 17.
    const Step steps[] = {
        { "one step up", [&] { press(Qt::Key_Right); }, "p110", 19, 22 },
        { "another step up", [&] { press(Qt::Key_Right); }, "p120", 20, 24 },
        { "a click at the start", clickStart, "p80", 14, 16 },
        { "one step up from the smallest", [&] { press(Qt::Key_Right); }, "p85", 14, 17 },
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        // Read straight after the step, with no wait in between, so a delayed write would fail
        // here.
        EXPECT_EQ(stored(), QString::fromLatin1(step.scale));
        EXPECT_EQ(container.read(readingScaleStoreProvider)->name(), QString::fromLatin1(step.scale));
        EXPECT_EQ(pixelSizeOf("readingScalePreview"), step.bodySize);
        EXPECT_EQ(pixelSizeOf("cardTitle"), step.titleSize);
    }
}

TEST_F(ReadingScaleSheetTest, TheSheetKeepsItsHeightAndItsSliderInPlaceAcrossAllSevenSteps)
{
    ASSERT_TRUE(load("Item { objectName: \"anchor\"; anchors.fill: parent }", QSize(420, 800)));
    showReadingScaleSheet(find("anchor"));
    QQuickItem *slider = openedPopupItem("readingScaleSlider");
    ASSERT_TRUE(slider);
    EXPECT_TRUE(QString::fromLatin1(slider->metaObject()->className()).startsWith(QLatin1String("AppSlider")))
        << "the kit's slider, not the toolkit's plain one";

    slider->forceActiveFocus();
    // Seven scales have six gaps, so six presses reach the lowest from any starting point.
    for (int i = 0; i < 6; ++i)
        press(Qt::Key_Left);
    ASSERT_EQ(stored(), QStringLiteral("p80"));
    // Taken at the smallest text, so that any growth of the sheet at a larger scale shows as a
    // difference.
    const QPointF sliderAt = slider->mapToScene(QPointF(0, 0));
    const double sheetHeight = slider->parentItem()->height();
    QStringList steps;
    // Each pass checks the current scale and then moves on. The press in the last pass finds the
    // slider at its end, after all seven names have been collected.
    for (int i = 0; i < 7; ++i) {
        steps.append(stored().value_or(QString()));
        EXPECT_EQ(slider->mapToScene(QPointF(0, 0)), sliderAt) << steps.last().toStdString();
        EXPECT_EQ(slider->parentItem()->height(), sheetHeight) << steps.last().toStdString();
        QQuickItem *preview = find("readingScalePreview");
        // The sheet opens in the window rather than inside the loaded scene, so the search may
        // have to cover the whole window.
        if (!preview)
            preview = findInWindow("readingScalePreview");
        ASSERT_TRUE(preview);
        EXPECT_LE(preview->mapToScene(QPointF(0, preview->height())).y(), window.height()) << "the sample shows whole";
        press(Qt::Key_Right);
    }
    EXPECT_EQ(steps,
        QStringList({ QStringLiteral("p80"), QStringLiteral("p85"), QStringLiteral("p90"), QStringLiteral("p95"),
            QStringLiteral("p100"), QStringLiteral("p110"), QStringLiteral("p120") }));
}

} // namespace
} // namespace tavoni

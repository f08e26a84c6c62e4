/*
 * Runs the whole script tab in a window on the sample lecture, with a fake audio player, a fake
 * clipboard and loads whose outcome the test picks. A test sets the plain fields of the fixture,
 * and the provider overrides read them whenever a provider is built, so a new value counts from
 * the next retry or reload. Positions emitted by the player drive the current segment, its word
 * and the scrolling; clicks come back as seeks, copies and marks. Loading and scrolling take turns
 * of the event loop, so most results are waited for with spinUntil.
 */
#include "app/models/sample_lecture_id.h"
#include "app/providers/audio/audio_notifier.h"
#include "app/providers/navigation_state.h"
#include "app/providers/playback/youtube_playback.h"
#include "app/providers/script/script_data.h"
#include "app/services/library/result_data_service.h"
#include "app/shell/snack_bar_host.h"
#include "app/views/detail/tabs/script/script_tab_controller.h"
#include "app/views/detail/tabs/subtopic_flash_state.h"
#include "platform/async/future.h"
#include "platform/state/service.h"
#include "tests/app/services/audio/fake_audio_player.h"
#include "tests/app/views/detail/sample_lecture_data.h"
#include "tests/app/views/detail/sample_lecture_overrides.h"
#include "tests/app/widgets/widget_window.h"
#include "tests/support/event_loop.h"
#include "tests/support/fake_clipboard.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace tavoni {
namespace {

using namespace std::chrono_literals;

// The co_return is never reached but makes this function a coroutine. The exception is then kept
// in the task and appears where the task is awaited; without it, the throw would leave the call
// itself.
template<class T> QCoro::Task<std::optional<T>> failing()
{
    throw std::runtime_error("the stored result cannot be read");
    co_return std::nullopt;
}

// How the next load of the script answers; `reworded` is the sample with its first segment's text changed.
enum class ScriptLoad { sample, reworded, none, empty, fails, hangs };

// Added at the end of the text, so a test can recognise the reworded row with endsWith.
const QString rewording = QStringLiteral(" (고침)");

// Both parameters are taken by value: a coroutine that is suspended keeps its own copies, whatever
// happens to the caller's.
QCoro::Task<std::optional<QList<ScriptSegment>>> loadScript(ScriptLoad load, async::Future<void> never)
{
    switch (load) {
    case ScriptLoad::sample:
        co_return test::sampleScript();
    case ScriptLoad::reworded: {
        QList<ScriptSegment> script = test::sampleScript();
        script[0].text += rewording;
        co_return script;
    }
    case ScriptLoad::none:
        co_return std::nullopt;
    case ScriptLoad::empty:
        co_return QList<ScriptSegment> {};
    case ScriptLoad::fails:
        throw std::runtime_error("the stored result cannot be read");
    // Nothing in these tests completes this future, so the load stays pending and the tab keeps
    // its loading state.
    case ScriptLoad::hangs:
        co_await never;
    }
    co_return std::nullopt;
}

// Made before the window's container, so what the run borrows outlives it.
struct Neighbours
{
    test::FakeAudioPlayers players;
    test::FakeClipboard clipboard;
    // Set this before open() to choose the first load, or before a retry to choose the next one.
    ScriptLoad scriptLoad = ScriptLoad::sample;
    // Takes the subsections from every major, which leaves the tab with flat rows instead of
    // cards.
    bool flat = false;
    bool majorsFail = false;
    async::Promise<void> never;
};

// The lambdas keep a reference to `n` and read it each time a provider is built, so `n` has to
// live as long as the container that holds these overrides.
state::Overrides tabOverrides(Neighbours &n)
{
    state::Overrides overrides;
    n.players.addWithAudioTo(overrides)
        .with(scriptDataProvider,
            [&n](state::Ref &, const QString &) {
                auto *script = new ScriptDataNotifier;
                script->start(loadScript(n.scriptLoad, n.never.future()));
                return script;
            })
        .with(majorsDataProvider,
            [&n](state::Ref &, const QString &) {
                QList<Major> majors = test::sampleMajors();
                if (n.flat) {
                    for (Major &major : majors)
                        major.subsections.clear();
                }
                auto *loaded = new MajorsDataNotifier;
                // Both branches give the same task type: one holds an exception, the other a value
                // that is already there.
                loaded->start(n.majorsFail ? failing<QList<Major>>() : test::settledValue<QList<Major>>(majors));
                return loaded;
            })
        .with(clipboardProvider, [&n](state::Ref &) { return state::Service<Clipboard>::borrowing(&n.clipboard); })
        // No result cache: no copy is waiting for a download.
        .with(resultDataServiceProvider,
            [](state::Ref &) { return state::Service<ResultDataService>::borrowing(nullptr); });
    return overrides;
}

// The sample lecture's script tab in a 1280×800 window, under a visibility scope, over the one audio player on a
// scripted media player.
class ScriptTabTest : public Neighbours, public test::WidgetWindow
{
protected:
    // Bases are built in the order they are listed, so the Neighbours part is complete when
    // tabOverrides() takes a reference to it here. With the bases swapped, the reference would
    // point to members not yet constructed.
    ScriptTabTest()
        : test::WidgetWindow(tabOverrides(*this))
    {
    }

    // Returns void because the ASSERT macros of GoogleTest leave the function with a plain return.
    void open()
    {
        // The listener is held in a member, so the audio provider stays in use for the whole test.
        // Members of this class are destroyed before the base that owns the container.
        audio = container.listen(audioProvider);
        ASSERT_TRUE(load(R"(
            ShownScope {
                objectName: "shown"
                anchors.fill: parent
                shown: true
                ScriptTab { objectName: "tab"; anchors.fill: parent; lectureId: "sample_lecture" }
            }
        )",
            QSize(1280, 800)));
        tab = qobject_cast<ScriptTabController *>(find("tab")->property("controller").value<QObject *>());
        ASSERT_TRUE(tab);
    }

    // Both halves are needed: the controller can report a list before the view has made its rows,
    // and the tests index into those rows right after this turns true.
    bool showsList() { return tab->body() == ScriptBody::list && !visible("segmentRow").isEmpty(); }

    QList<QQuickItem *> visible(const char *name) const { return findAllVisible(name); }

    /// The rows inside the list's viewport whose property `flag` is set.
    QQuickItem *rowWhere(const char *flag)
    {
        // Gives the first match, or null while no such row is in view; callers that poll test for
        // null before they measure.
        for (QQuickItem *row : visible("segmentRow")) {
            if (row->property(flag).toBool())
                return row;
        }
        return nullptr;
    }

    /// Where `item`'s top stands in the list's viewport, as a fraction of its height.
    double placeInList(QQuickItem *item)
    {
        // 0 is the top edge and 1 the bottom edge: an item 200 px down a list 800 px high gives
        // 0.25. A negative value lies above the viewport, 1 or more below it.
        QQuickItem *list = find("scriptList");
        return item->mapToItem(list, QPointF(0, 0)).y() / list->height();
    }

    /// A window point on the character at `offset` of a row's own text. The text shows joiners between Korean
    /// letters, so the place is found by asking the text what lies under each shown character.
    QPoint pointOn(QQuickItem *row, int offset)
    {
        QQuickItem *text = findIn(row, "segmentText");
        const int length = text->property("length").toInt();
        // Shown positions and source offsets can differ because of the joiners, so `offset` is not
        // used as a position. The first shown character that maps back to it wins.
        for (int shown = 0; shown < length; ++shown) {
            QRectF caret;
            QMetaObject::invokeMethod(text, "positionToRectangle", Q_RETURN_ARG(QRectF, caret), Q_ARG(int, shown));
            // The caret is the left edge, shared with the character before; 3 px to the right lies
            // inside the character itself.
            const QPointF inside(caret.x() + 3, caret.center().y());
            QVariant source;
            // A QML function without declared types takes and returns QVariant, so the point is
            // wrapped in one and the answer read from one.
            QMetaObject::invokeMethod(
                text, "sourceOffsetAt", Q_RETURN_ARG(QVariant, source), Q_ARG(QVariant, QVariant(inside)));
            if (source.toInt() == offset)
                return text->mapToScene(inside).toPoint();
        }
        // A function that returns a value cannot use ASSERT, so the failure is recorded and the
        // caller goes on with a null point.
        ADD_FAILURE() << "no shown character for offset " << offset;
        return {};
    }

    test::FakeAudioPlayer &player() { return *players.last(); }

    state::Listener<AudioNotifier> audio;
    ScriptTabController *tab = nullptr;
};

TEST_F(ScriptTabTest, TheSampleLectureFollowsTheAudioSeeksOnAWordAndCopiesAMajor)
{
    open();
    ASSERT_TRUE(test::spinUntil([&] { return showsList(); }));
    EXPECT_TRUE(tab->grouped());
    const QList<QQuickItem *> headings = visible("subsectionHeading");
    // An assertion, since the next lines index into the list.
    ASSERT_GE(headings.size(), 2);
    EXPECT_EQ(headings[0]->property("plainText").toString(), QStringLiteral("1-1. 세포는 왜 분열할까"));
    EXPECT_EQ(headings[1]->property("plainText").toString(), QStringLiteral("1-2. 세포 주기의 두 단계: 간기와 분열기"));
    EXPECT_EQ(visible("subsectionStart")[1]->property("text").toString(), QStringLiteral("(01:15~)"));
    EXPECT_EQ(visible("cardTitle")[0]->property("plainText").toString(), QStringLiteral("1. 세포 주기의 큰 그림"));

    // 148.7 s: segment 15 of the second major, on its fifth word ("G1기부터").
    player().emitPosition(148700ms);
    ASSERT_TRUE(test::spinUntil([&] { return tab->currentSegmentId() == 15; }));
    // Word indexes count from zero, so the fifth word is 4.
    EXPECT_EQ(tab->currentWordIndex(), 4);
    QQuickItem *current = nullptr;
    // The row is looked up again on every pass, because scrolling can change which delegate shows
    // the segment. When the wait succeeds, `current` holds the row that met the condition.
    ASSERT_TRUE(test::spinUntil([&] {
        current = rowWhere("isCurrent");
        return current && placeInList(current) >= 0 && placeInList(current) <= 0.5;
    })) << "the followed row comes into the upper half of the list";
    EXPECT_EQ(current->property("wordIndex").toInt(), 4);
    QQuickItem *outline = findIn(current, "segmentOutline");
    // The colour is polled rather than read once, so a gradual change has time to settle near an
    // alpha of 0.3.
    ASSERT_TRUE(test::spinUntil([&] {
        return qAbs(outline->property("border").value<QObject *>()->property("color").value<QColor>().alphaF() - 0.3)
            < 0.02;
    })) << "the playing row is outlined lightly";
    saveScreenshot("script-tab");

    // A click on "시기인" (the fourth word, from 147.96 s) plays from 0.15 s before it.
    const qsizetype callsBefore = player().calls().size();
    // Offset 9 is the first letter of "시기인": "그럼" takes 0 and 1, "간기의" 3 to 5 and "첫" 7, with
    // blanks between them.
    click(pointOn(current, 9));
    EXPECT_TRUE(current->property("flashing").toBool()) << "the tapped row is outlined strongly";
    ASSERT_TRUE(test::spinUntil([&] { return !player().seeks().empty(); }));
    // 147.96 s less 0.15 s is 147.81 s, or 147810 ms; the margin of 1 ms allows for rounding.
    EXPECT_NEAR(double(player().seeks().back().count()), 147810, 1);
    // Only calls made after the click count, so a "play" from earlier cannot satisfy this.
    EXPECT_TRUE(player().calls().mid(callsBefore).contains(QStringLiteral("play"))) << "it was paused";

    // The copy button of the second major, the one in view.
    QQuickItem *copy = nullptr;
    // Each major's card has its own copy button, so the one to click is picked by its place in the
    // viewport.
    for (QQuickItem *button : visible("copyMajor")) {
        const double place = placeInList(button);
        if (place >= 0 && place < 1)
            copy = button;
    }
    ASSERT_TRUE(copy);
    click(copy);
    ASSERT_TRUE(test::spinUntil([&] { return !clipboard.texts.isEmpty(); }));
    EXPECT_TRUE(clipboard.texts[0].startsWith(QStringLiteral("## 2. 간기: 분열을 준비하는 시간\n")));
    EXPECT_TRUE(clipboard.texts[0].contains(QStringLiteral("### 2-1. G1기: 자라고 점검하는 시기")));
    // 02:27 is 147 s, the whole seconds of this segment's start.
    EXPECT_TRUE(clipboard.texts[0].contains(QStringLiteral("**[02:27]** 그럼 간기의 첫 시기인")));
    EXPECT_FALSE(clipboard.texts[0].contains(QStringLiteral("**[00:00]**"))) << "only the second major's lines";
    SnackBarHost *bars = container.read(snackBarHostProvider);
    ASSERT_TRUE(test::spinUntil([&] { return bars->visible(); }));
    EXPECT_EQ(bars->message(), QStringLiteral("이 대주제를 복사했어요"));
}

TEST_F(ScriptTabTest, AHiddenTabShowsNoWordAndTakesASectionJumpOnceShown)
{
    open();
    ASSERT_TRUE(test::spinUntil([&] { return showsList(); }));
    find("shown")->setProperty("shown", false);
    player().emitPosition(148700ms);
    ASSERT_TRUE(test::spinUntil([&] { return tab->currentSegmentId() == 15; }));
    EXPECT_EQ(tab->currentWordIndex(), -1) << "hidden: the segment without its word";

    // To "4-2." (subsection 55 of the fourth major).
    SectionJumpNotifier *jumps = container.read(sectionJumpProvider);
    jumps->request(kSampleLectureId, SectionJumpTab::script, 487.33, 543.76, std::nullopt, 55);
    // A request that is left alone gives nothing to wait for. Draining gives the tab its chance to
    // take it, and the state must still be there afterwards.
    test::drainEvents();
    EXPECT_TRUE(jumps->state()) << "left for when the tab shows";

    find("shown")->setProperty("shown", true);
    // Read without a wait: showing the tab has to restore the word at once, with no new position
    // from the player.
    EXPECT_EQ(tab->currentWordIndex(), 4) << "shown again: the word comes back";
    ASSERT_TRUE(test::spinUntil([&] { return !jumps->state(); })) << "taken and consumed";
    ASSERT_TRUE(test::spinUntil([&] { return tab->arrivalFlash()->key() == QVariant(QStringLiteral("sub:55")); }))
        << "the block it arrived at flashes";
    QQuickItem *block = nullptr;
    for (QQuickItem *candidate : visible("subsectionBlock")) {
        if (findIn(candidate, "subsectionHeading")->property("plainText").toString().startsWith(QStringLiteral("4-2.")))
            block = candidate;
    }
    ASSERT_TRUE(block);
    EXPECT_GE(placeInList(block), 0);
    EXPECT_LE(placeInList(block), 0.35);

    // Held: playback moving on does not scroll the list away from the jump.
    QQuickItem *list = find("scriptList");
    // Compared exactly further down, since a held list must not be moved at all.
    const double atJump = list->property("contentY").toDouble();
    player().emitPosition(30000ms);
    // Leaving segment 15 proves that the new position has reached the tab; only then does an
    // unmoved list show that the hold works.
    ASSERT_TRUE(test::spinUntil([&] { return tab->currentSegmentId() != 15; }));
    test::drainEvents();
    EXPECT_EQ(list->property("contentY").toDouble(), atJump);

    // The audio starting to play lets go of the hold: the list goes to what plays.
    player().emitPlaying(true);
    EXPECT_TRUE(test::spinUntil([&] {
        QQuickItem *current = rowWhere("isCurrent");
        return current && placeInList(current) >= 0 && placeInList(current) <= 0.5;
    }));

    // Another jump holds again, and a tap on a row lets go of it.
    jumps->request(kSampleLectureId, SectionJumpTab::script, 487.33, 543.76, std::nullopt, 55);
    ASSERT_TRUE(test::spinUntil([&] { return !jumps->state(); }));
    ASSERT_TRUE(test::spinUntil([&] { return tab->arrivalFlash()->key().isValid(); }));
    const double atSecondJump = list->property("contentY").toDouble();
    player().emitPosition(1000ms);
    test::drainEvents();
    EXPECT_EQ(list->property("contentY").toDouble(), atSecondJump);
    QQuickItem *inView = nullptr;
    // The first row well inside the viewport is taken, so that its time stamp is not cut off at an
    // edge when it is clicked.
    for (QQuickItem *row : visible("segmentRow")) {
        if (!inView && placeInList(row) > 0.1 && placeInList(row) < 0.8)
            inView = row;
    }
    ASSERT_TRUE(inView);
    click(findIn(inView, "segmentStamp"));
    // The same position as before the tap, when the list stayed where it was. Now it must scroll
    // back, so the tap is what made the difference.
    player().emitPosition(1000ms);
    // More than 1000 px upwards is a real return towards the start, not a small adjustment around
    // the jump.
    EXPECT_TRUE(test::spinUntil([&] { return list->property("contentY").toDouble() < atSecondJump - 1000; }))
        << "following again: back to the first segment";
}

TEST_F(ScriptTabTest, TheBodyFollowsTheScriptsStateAndTheRetryLoadsItAgain)
{
    const struct
    {
        const char *name;
        ScriptLoad load;
        const char *shown;
    } cases[] = {
        { "loading", ScriptLoad::hangs, "scriptLoading" },
        { "failed", ScriptLoad::fails, "scriptFailed" },
        { "no stored script", ScriptLoad::none, "scriptEmpty" },
        { "no segments", ScriptLoad::empty, "scriptEmpty" },
    };
    // The tab opens on a load that hangs, so no sample script is on screen before the first case.
    scriptLoad = ScriptLoad::hangs;
    open();
    for (const auto &c : cases) {
        scriptLoad = c.load;
        tab->retryScript();
        ASSERT_TRUE(test::spinUntil([&] { return !visible(c.shown).isEmpty(); })) << c.name;
        // The bodies exclude each other, so the others must be gone, the list included.
        for (const char *other :
            { "scriptLoading", "scriptFailed", "scriptEmpty", "scriptNotDownloaded", "scriptList" }) {
            if (qstrcmp(other, c.shown) != 0)
                EXPECT_TRUE(visible(other).isEmpty()) << c.name << ": " << other;
        }
    }

    scriptLoad = ScriptLoad::fails;
    tab->retryScript();
    ASSERT_TRUE(test::spinUntil([&] { return !visible("scriptFailed").isEmpty(); }));
    // Has to change before the click, because the retry reads it when it builds the provider
    // again.
    scriptLoad = ScriptLoad::sample;
    QQuickItem *retry = nullptr;
    for (QQuickItem *item : visible("centeredErrorRetry"))
        retry = item;
    ASSERT_TRUE(retry);
    click(retry);
    EXPECT_TRUE(test::spinUntil([&] { return showsList(); })) << "the retry reads the script again";
    EXPECT_TRUE(tab->grouped());

    // The majors loaded well earlier in this test, so there is a value to keep when this reload
    // fails; grouping depends on it.
    majorsFail = true;
    tab->reloadAll();
    ASSERT_TRUE(test::spinUntil([&] { return showsList(); }));
    EXPECT_TRUE(tab->grouped()) << "the majors that failed to load again are kept";
}

TEST_F(ScriptTabTest, AScriptLoadedAgainWithOneSegmentRewordedRedrawsOnlyThatRowInEitherLayout)
{
    open();
    for (const bool flatRows : { false, true }) {
        const char *name = flatRows ? "flat" : "grouped";
        flat = flatRows;
        scriptLoad = ScriptLoad::sample;
        // Both loads are repeated, because `flat` changes the majors and not the script.
        tab->reloadAll();
        // In the second round a list is already on screen, so the layout must match too: flat rows
        // need grouped() to be false.
        ASSERT_TRUE(test::spinUntil([&] { return showsList() && tab->grouped() != flatRows; })) << name;
        // Made after the layout has settled, so it counts only resets caused by the reworded
        // script.
        QSignalSpy resets(flatRows ? tab->linesModel() : tab->majorsModel(), &QAbstractItemModel::modelReset);
        const QList<QQuickItem *> rows = visible("segmentRow");

        scriptLoad = ScriptLoad::reworded;
        tab->retryScript();
        ASSERT_TRUE(test::spinUntil([&] { return rows[0]->property("segmentText").toString().endsWith(rewording); }))
            << name << ": the row shown takes the new text in place";
        // The lists hold pointers, so equality means the very same items in the same order; a
        // rebuilt row would have another address.
        EXPECT_EQ(visible("segmentRow"), rows) << name << ": every row keeps its delegate";
        EXPECT_TRUE(resets.isEmpty()) << name;
    }
}

TEST_F(ScriptTabTest, FlatRowsOfAVideoLectureRingTheSeekBellAndAnotherLectureForgetsTheTaps)
{
    // Set before open(), so the first load is flat already.
    flat = true;
    open();
    ASSERT_TRUE(test::spinUntil([&] { return showsList(); }));
    EXPECT_FALSE(tab->grouped()) << "no major has subsections";
    find("tab")->setProperty("youtubeSource", QStringLiteral("https://www.youtube.com/watch?v=abc"));
    auto bell = container.listen(youtubeSeekBellProvider, kSampleLectureId);

    QQuickItem *second = visible("segmentRow")[1];
    click(findIn(second, "segmentStamp"));
    // A click on the time goes to the exact start, without the 0.15 s lead that a click on a word
    // gets.
    EXPECT_EQ(bell->seconds(), second->property("start").toDouble()) << "the time seeks to the segment's start";
    EXPECT_TRUE(player().seeks().empty()) << "a video lecture leaves the audio player alone";
    // This fixture has no manual clock and the outline ends by itself, so it is checked right
    // after the click.
    EXPECT_EQ(tab->flashingIds().size(), 1);

    // The lists are read with no event loop turn in between, so it is the change of lecture that
    // empties them and not a timer.
    find("tab")->setProperty("lectureId", QStringLiteral("other"));
    EXPECT_TRUE(tab->flashingIds().isEmpty());
    EXPECT_TRUE(tab->pressedIds().isEmpty());
}

} // namespace
} // namespace tavoni

/*
 * Checks where seeking, pausing and editing from the notes end up. For an audio lecture the
 * commands go to the player; for a video they ring a bell that the test reads, and the audio
 * player gets no calls. openMajorEditor is a coroutine that asks whether the notes can be edited,
 * opens the page and finishes when the page closes. The tests steer it step by step by setting
 * editable and closed on the scripted editing side.
 */
#include "app/models/sample_lecture_id.h"
#include "app/providers/audio/audio_notifier.h"
#include "app/providers/audio/audio_providers.h"
#include "app/providers/navigation_state.h"
#include "app/providers/playback/youtube_playback.h"
#include "app/shell/snack_bar_host.h"
#include "app/views/detail/tabs/note_actions.h"
#include "tests/app/services/audio/fake_audio_player.h"
#include "tests/app/views/detail/tabs/scripted_note_editing.h"
#include "tests/app/widgets/widget_window.h"
#include "tests/support/event_loop.h"
#include "tests/support/served_container.h"
#include "tests/support/shell_fakes.h"

#include <gtest/gtest.h>

namespace tavoni {
namespace {

const QString lecture = QStringLiteral("L1");

// Made before the window's container, so the players and the editing side outlive what drives them.
struct Neighbours
{
    test::FakeAudioPlayers players;
    test::ScriptedNoteEditing editing;
};

state::Overrides actionOverrides(Neighbours &n)
{
    state::Overrides overrides;
    n.players.addWithAudioTo(overrides).with(
        studyServicesProvider, [&n](state::Ref &) { return state::Service<StudyServices>::borrowing(&n.editing); });
    return overrides;
}

// A detail screen's content and an item outside any detail screen, over the one audio player on a scripted media
// player and the lecture's video bells.
class NoteActionsTest : public Neighbours, public test::WidgetWindow
{
protected:
    NoteActionsTest()
        : test::WidgetWindow(actionOverrides(*this))
    {
        // The two items differ in having a DetailLayoutScope above them or not. Passing one or the
        // other to seekLectureTo decides whether the call comes from inside a detail screen.
        load(R"(
            DetailLayoutScope { anchors.fill: parent; Item { objectName: "inside" } }
            Item { objectName: "outside" }
        )");
        audio = container.listen(audioProvider);
        seekBell = container.listen(youtubeSeekBellProvider, lecture);
        pauseBell = container.listen(youtubePauseBellProvider, lecture);
    }

    test::FakeAudioPlayer &player() { return *players.last(); }
    ReadTab readTab() { return container.read(navigationProvider)->state().forLecture(lecture).readTab; }
    /// The player's calls from the `from`-th on, after the seek in flight has landed.
    QStringList callsSince(qsizetype from)
    {
        // The future is a parameter and not a capture, so it lives in the coroutine's own frame
        // while the seek is awaited.
        test::await(
            [](async::Future<void> settled) -> QCoro::Task<void> { co_await settled; }(audio.get()->seekSettled()));
        return player().calls().mid(from);
    }

    state::Listener<AudioNotifier> audio;
    state::Listener<YoutubeSeekBellNotifier> seekBell;
    state::Listener<YoutubePauseBellNotifier> pauseBell;
};

TEST_F(NoteActionsTest, PlayingFromHereOnAudioSeeksAndStartsOnlyAPausedPlayer)
{
    const struct
    {
        bool playing;
        QStringList calls;
    } cases[] = {
        { false, { "seek", "play" } },
        { true, { "seek" } },
    };
    for (const auto &c : cases) {
        player().emitPlaying(c.playing);
        // Taken after emitPlaying, so that nothing from setting up the case is counted.
        const qsizetype before = player().calls().size();
        seekLectureTo(container, find("inside"), false, lecture, 12.5);
        EXPECT_EQ(callsSince(before), c.calls) << "playing " << c.playing;
        // The player works in milliseconds: 12.5 s arrives as 12500.
        EXPECT_EQ(player().seeks().back(), std::chrono::milliseconds(12500));
    }
    EXPECT_FALSE(seekBell.get()->pending()) << "the audio lecture's video bell stays quiet";
}

TEST_F(NoteActionsTest, PlayingFromHereOnAVideoRingsItsBellAndShowsTheScriptOnlyFromOutsideADetailScreen)
{
    const struct
    {
        const char *from;
        ReadTab tab;
    } cases[] = {
        { "inside", ReadTab::notes },
        { "outside", ReadTab::script },
    };
    for (const auto &c : cases) {
        // Puts the tab back before each case, so that the tab read afterwards is the result of
        // this call and not of the one before.
        container.read(navigationProvider)->selectRead(lecture, ReadTab::notes);
        const qsizetype before = player().calls().size();
        seekLectureTo(container, find(c.from), true, lecture, 42);
        EXPECT_TRUE(seekBell.get()->pending()) << c.from;
        EXPECT_EQ(seekBell.get()->seconds(), 42) << c.from;
        EXPECT_EQ(readTab(), c.tab) << c.from;
        EXPECT_EQ(player().calls().mid(before), QStringList()) << "the audio player is left alone";
        // Clears the ring just made. If it stayed, pending() would already be true in the next
        // round and its check would prove nothing.
        seekBell.get()->consume(seekBell.get()->nonce());
    }
}

TEST_F(NoteActionsTest, PausingAsksTheVideoScreenOrPausesOnlyAPlayingPlayer)
{
    const struct
    {
        const char *name;
        bool youtube;
        bool playing;
        QStringList calls;
        int rings;
    } cases[] = {
        { "video", true, true, {}, 1 },
        { "playing audio", false, true, { "pause" }, 0 },
        { "paused audio", false, false, {}, 0 },
    };
    for (const auto &c : cases) {
        player().emitPlaying(c.playing);
        const qsizetype before = player().calls().size();
        // The count keeps growing from case to case, so the difference is compared and not the
        // total.
        const int count = pauseBell.get()->count();
        pauseLecture(container, c.youtube, lecture);
        // Read without waiting: the pause must have reached the player by the time pauseLecture
        // returns.
        EXPECT_EQ(player().calls().mid(before), c.calls) << c.name;
        EXPECT_EQ(pauseBell.get()->count() - count, c.rings) << c.name;
    }
}

// Notes of two majors, the second with an introduction and one subtopic.
const QString notes = QStringLiteral("머리말\n## 1. 처음\n본문\n## 2. 다음\n소개\n### 가\n내용\n");

// The values fit together: index 1 counts from 0, so the start 60 and the box at 60 both belong to
// the second major, and boxMarkdown repeats that box's text.
MajorEditorRequest secondMajor(NoteEditScope scope)
{
    MajorEditorRequest request;
    request.boxMarkdown = QStringLiteral("- 요점");
    request.boxes = { CoreBox { 0, QStringLiteral("- a") }, CoreBox { 60, QStringLiteral("- 요점") } };
    request.lectureId = lecture;
    request.majorIndex = 1;
    request.majorStarts = { 0.0, 60.0 };
    request.notesMarkdown = notes;
    request.scope = scope;
    request.notesUpdatedAt = time::Instant::fromMicros(1'700'000'000'000'000);
    return request;
}

TEST_F(NoteActionsTest, TheEditorOpensOnTheChosenMajorTitledByScopeAndTheActionEndsWhenItCloses)
{
    const struct
    {
        NoteEditScope scope;
        const char *title;
    } cases[] = {
        { NoteEditScope::box, "핵심요약 고치기" },
        { NoteEditScope::body, "상세노트 고치기" },
    };
    for (const auto &c : cases) {
        // Both answers are replaced with unset ones, because those of the previous round are
        // already given and would let the action run straight through.
        editing.editable = {};
        editing.closed = {};
        editing.opened.clear();
        // The task is kept and not awaited here, since it cannot finish before the answers given
        // further down.
        QCoro::Task<void> opening = openMajorEditor(find("inside"), secondMajor(c.scope));
        editing.editable.setValue(true);
        ASSERT_TRUE(test::spinUntil([this] { return !editing.opened.isEmpty(); })) << c.title;
        const NoteEditPageArgs &page = editing.opened.front();
        EXPECT_EQ(page.title, QString::fromUtf8(c.title));
        EXPECT_EQ(page.scope, c.scope);
        EXPECT_EQ(page.majorIndex, 1);
        EXPECT_EQ(page.majorBlock.heading, QStringLiteral("## 2. 다음"));
        // The block must be the one the edit service itself cuts out at index 1, including the
        // introduction and the subtopic.
        EXPECT_EQ(page.majorBlock, NoteEditService::splitBlock(NoteEditService::splitMajors(notes).majors.at(1)));
        EXPECT_EQ(page.boxMarkdown, std::optional(QStringLiteral("- 요점")));
        EXPECT_EQ(page.baseUpdatedAt, secondMajor(c.scope).notesUpdatedAt);
        EXPECT_EQ(page.notesMarkdown, notes);
        // Gives the action a chance to end too early, which the next check would catch.
        test::drainEvents();
        EXPECT_FALSE(opening.isReady()) << "the action waits for the editor";
        editing.closed.setValue();
        EXPECT_TRUE(test::spinUntil([&opening] { return opening.isReady(); })) << c.title;
        // The task is already done. Awaiting it brings out an exception it may have ended with.
        test::await(std::move(opening));
    }
}

TEST_F(NoteActionsTest, NoEditorOpensWhenEditingIsRefusedTheScreenWentOrTheMajorIsGone)
{
    // Refused.
    QCoro::Task<void> refused = openMajorEditor(find("inside"), secondMajor(NoteEditScope::body));
    editing.editable.setValue(false);
    test::await(std::move(refused));
    // The question was asked once, so it was the refusal that stopped the action.
    EXPECT_EQ(editing.asked, QStringList { lecture });

    // The screen closed while the answer came.
    editing.editable = {};
    auto *screen = new QObject(find("inside"));
    QCoro::Task<void> closedMeanwhile = openMajorEditor(screen, secondMajor(NoteEditScope::body));
    // Deleted while the action is suspended on the answer. The yes that follows must neither touch
    // the deleted object nor open an editor.
    delete screen;
    editing.editable.setValue(true);
    test::await(std::move(closedMeanwhile));

    // The notes no longer have the major.
    MajorEditorRequest gone = secondMajor(NoteEditScope::body);
    // The notes have two majors, with indexes 0 and 1, so 2 is just past the end.
    gone.majorIndex = 2;
    // The answer is still yes from the step before, so the action gets past the permission and
    // stops at the missing major.
    test::await(openMajorEditor(find("inside"), gone));

    // One check at the end covers all three attempts, as nothing clears the list between them.
    EXPECT_TRUE(editing.opened.isEmpty());
}

} // namespace
} // namespace tavoni

/*
 * Loads the notes tab in a QML window and drives it by clicks, player positions and jump requests,
 * then checks what it draws and what it hands to its neighbours. The fixture inherits the fakes
 * before the window, so the providers' overrides can refer to them while the window's container is
 * built. Notes come from an override that looks at the fixture's fields whenever it runs, so a
 * test sets a field and then opens the tab or calls `retryNotes()`. Many results arrive through
 * the event loop, hence the `spinUntil` waits between an action and its checks.
 */
#include "app/models/sample_lecture_id.h"
#include "app/providers/audio/audio_notifier.h"
#include "app/providers/navigation_state.h"
#include "app/providers/notes/notes_data.h"
#include "app/providers/script/script_data.h"
#include "app/services/library/lecture_opened_service.h"
#include "app/services/library/result_data_service.h"
#include "app/services/study/study_services.h"
#include "app/shell/snack_bar_host.h"
#include "app/views/detail/player/player_scope.h"
#include "app/views/detail/tabs/notes/notes_tab_controller.h"
#include "app/views/detail/tabs/subtopic_flash_state.h"
#include "platform/async/future.h"
#include "platform/state/service.h"
#include "tests/app/services/audio/fake_audio_player.h"
#include "tests/app/views/detail/sample_lecture_data.h"
#include "tests/app/views/detail/sample_lecture_overrides.h"
#include "tests/app/views/detail/tabs/scripted_note_editing.h"
#include "tests/app/widgets/widget_window.h"
#include "tests/support/event_loop.h"
#include "tests/support/fake_clipboard.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace tavoni {
namespace {

using namespace std::chrono_literals;

// Takes the future by value, so that the coroutine's frame keeps it while suspended. The notes it
// ends with are the sample text without a stamp: `notesText` and `notesStamp` play no part on this
// path.
QCoro::Task<std::optional<LectureNotes>> notesAfter(async::Future<void> ready)
{
    co_await ready;
    co_return LectureNotes { test::sampleDetailedNotes(), {}, std::nullopt };
}

// An id other than the sample lecture's. The sample lecture shows no edit buttons, so the tests
// about editing have to open this one, although it shows the same sample text.
const QString editedLecture = QStringLiteral("L1");

// Made before the window's container, so what the run borrows outlives it.
struct Neighbours
{
    // `players.last()` is the player the tests send positions through and whose seeks and calls
    // they read.
    test::FakeAudioPlayers players;
    test::FakeClipboard clipboard;
    // Answers the tab's questions about editing when a test tells it to, which lets a test look at
    // the time between the question and the answer.
    test::ScriptedNoteEditing editing;
    QStringList opened;
    /// The notes' update stamp: only notes edited on the server before can be edited again.
    std::optional<time::Instant> notesStamp;
    /// While set, the notes load until it is released.
    std::optional<async::Promise<void>> notesReady;
    /// The notes' text when not the sample lecture's.
    std::optional<QString> notesText;
    // Captures `this`, so a copied or moved `Neighbours` would still write to the `opened` of the
    // object it was made from.
    LectureOpenedRecorder recordOpened = [this](const QString &lectureId) { opened.append(lectureId); };
};

// The closures hold `n` by reference and read its fields when they run, not when the overrides are
// built. `n` therefore has to outlive the container that uses them, and a field changed later
// shows at the next load.
state::Overrides tabOverrides(Neighbours &n)
{
    state::Overrides overrides;
    n.players.addWithAudioTo(overrides)
        .with(lectureNotesProvider,
            [&n](state::Ref &, const QString &) {
                // Without a promise the notes are there at once, with the text and stamp the
                // fixture holds at this moment. Leaving `notesStamp` empty stands for notes never
                // edited on the server.
                if (!n.notesReady)
                    return test::loadedWith<LectureNotesNotifier>(
                        LectureNotes { n.notesText.value_or(test::sampleDetailedNotes()), {}, n.notesStamp });
                auto *notes = new LectureNotesNotifier;
                // Started before it is returned, so the tab meets a notifier that is already
                // loading and stays so until the test sets the promise.
                notes->start(notesAfter(n.notesReady->future()));
                return notes;
            })
        .with(scriptDataProvider,
            [](state::Ref &, const QString &) { return test::loadedWith<ScriptDataNotifier>(test::sampleScript()); })
        .with(majorsDataProvider,
            [](state::Ref &, const QString &) { return test::loadedWith<MajorsDataNotifier>(test::sampleMajors()); })
        .with(boxesDataProvider,
            [](state::Ref &, const QString &) { return test::loadedWith<BoxesDataNotifier>(test::sampleBoxes()); })
        .with(clipboardProvider, [&n](state::Ref &) { return state::Service<Clipboard>::borrowing(&n.clipboard); })
        .with(lectureOpenedRecorderProvider,
            [&n](state::Ref &) { return state::Service<LectureOpenedRecorder>::borrowing(&n.recordOpened); })
        .with(
            studyServicesProvider, [&n](state::Ref &) { return state::Service<StudyServices>::borrowing(&n.editing); })
        .with(resultDataServiceProvider,
            [](state::Ref &) { return state::Service<ResultDataService>::borrowing(nullptr); });
    return overrides;
}

// The sample lecture's notes tab over the one audio player on a scripted media player.
class NotesTabTest : public Neighbours, public test::WidgetWindow
{
protected:
    // `Neighbours` is the first base, so it is fully built when `tabOverrides(*this)` runs and is
    // destroyed after the window. Swapping the two bases would break both.
    NotesTabTest()
        : test::WidgetWindow(tabOverrides(*this))
    {
    }

    // Loads the tab and, unless `untilCards` is false, waits for its cards. A failed ASSERT in
    // here returns from this helper only, not from the test that called it. Pass false when the
    // notes are held back, since the wait for cards could not succeed.
    void open(QSize size = QSize(1280, 800), bool untilCards = true, const QString &lectureId = kSampleLectureId)
    {
        // The listener is kept in a member so that it lasts as long as the fixture rather than
        // ending with this call.
        audio = container.listen(audioProvider);
        ASSERT_TRUE(load(QStringLiteral(R"(
            PlayerScope {
                objectName: "scope"
                anchors.fill: parent
                NotesTab { objectName: "tab"; anchors.fill: parent; lectureId: "%1"; isActive: true }
            }
        )")
                             .arg(lectureId)
                             .toUtf8(),
            size));
        scope = qobject_cast<PlayerScope *>(find("scope"));
        // The controller travels through the QML property as a plain `QObject *`. The cast gives
        // null when it is of another type, which the next assertion catches.
        tab = qobject_cast<NotesTabController *>(find("tab")->property("controller").value<QObject *>());
        ASSERT_TRUE(tab);
        if (untilCards) {
            // Both conditions are needed: the body can already be `cards` while no title row is
            // visible yet, and the tests index into the visible rows straight away.
            ASSERT_TRUE(test::spinUntil(
                [&] { return tab->body() == NotesTabBody::cards && !visible("noteTitleRow").isEmpty(); }));
        }
    }

    QList<QQuickItem *> visible(const char *name) const { return findAllVisible(name); }

    /// Where `item`'s top stands in the list's viewport, as a share of its height.
    double placeInList(QQuickItem *item)
    {
        QQuickItem *list = find("notesList");
        // Mapping to the list item itself, not to its content, makes the result follow the
        // scrolling. A top 84 px down a 700 px list gives 0.12, and a row scrolled above the top
        // edge gives a negative share.
        return item->mapToItem(list, QPointF(0, 0)).y() / list->height();
    }

    /// The title row of the card whose title starts with `number`.
    QQuickItem *titleOf(const QString &number)
    {
        for (QQuickItem *title : visible("noteTitleRow")) {
            // Callers pass the number with its dot and blank, as in "2. ", so that a title
            // numbered 20 does not match. Only visible rows are searched, so null can also mean
            // that the card is scrolled away.
            if (findIn(title, "cardTitle")->property("plainText").toString().startsWith(number))
                return title;
        }
        return nullptr;
    }

    // Reports playing before the position, so the position arrives while the player already counts
    // as playing.
    void playAt(std::chrono::milliseconds position)
    {
        players.last()->emitPlaying(true);
        players.last()->emitPosition(position);
    }

    state::Listener<AudioNotifier> audio;
    PlayerScope *scope = nullptr;
    NotesTabController *tab = nullptr;
};

TEST_F(NotesTabTest, TheSampleLecturesCardsAreNumberedAndFollowThePlayingSection)
{
    open();
    const QList<QQuickItem *> titles = visible("noteTitleRow");
    EXPECT_EQ(
        findIn(titles[0], "cardTitle")->property("plainText").toString(), QStringLiteral("1. 세포 주기의 큰 그림"));
    const QList<QQuickItem *> headings = visible("subtopicHeading");
    ASSERT_GE(headings.size(), 2);
    EXPECT_EQ(headings[1]->property("plainText").toString(), QStringLiteral("1-2. 세포 주기의 두 단계: 간기와 분열기"));
    // The second subtopic starts at 75.39 s, which is 1 min 15.39 s and is shown in whole seconds
    // as 01:15.
    EXPECT_EQ(visible("subtopicStart")[1]->property("text").toString(), QStringLiteral("(01:15~)"));
    EXPECT_TRUE(visible("editSection").isEmpty()) << "the sample lecture is not edited";
    EXPECT_FALSE(visible("copySection").isEmpty());
    EXPECT_TRUE(test::spinUntil([&] { return opened == QStringList { kSampleLectureId }; }))
        << "drawn while active: the lecture counts as opened";

    // 150 s plays the second major ("간기"): its card comes to 10 % of the list (its title row a little below).
    playAt(150000ms);
    // The title is looked up again on each pass, because the list may build or drop delegates
    // while it scrolls. Null just means not yet. The upper bound of 0.16 leaves room for the title
    // row's offset within a card placed at 0.1.
    EXPECT_TRUE(test::spinUntil([&] {
        QQuickItem *title = titleOf(QStringLiteral("2. "));
        return title && placeInList(title) > 0.1 && placeInList(title) < 0.16;
    }));
    saveScreenshot("notes-tab");
}

TEST_F(NotesTabTest, TapsPlayFromASubtopicOpenTheScriptThereAndCopyAMajor)
{
    open();
    // The second subtopic of the first major starts at 75.39 s.
    QQuickItem *text = visible("subtopicText")[1];
    // The number of calls so far is kept, so that the check for "play" sees only what the click
    // caused.
    const qsizetype before = players.last()->calls().size();
    click(text);
    ASSERT_TRUE(test::spinUntil([&] { return !players.last()->seeks().empty(); }));
    // 75.39 s is 75390 ms; the tolerance of 1 ms allows for rounding when the seconds are
    // converted.
    EXPECT_NEAR(double(players.last()->seeks().back().count()), 75390, 1);
    EXPECT_TRUE(players.last()->calls().mid(before).contains(QStringLiteral("play")));

    // A tap on a subtopic's text plays, while a tap on its heading opens the script at that place.
    // Only the notes tab is loaded here, so the request addressed to the script tab is still in
    // the notifier to be read.
    click(visible("subtopicHeading")[1]);
    NavigationNotifier *navigation = container.read(navigationProvider);
    EXPECT_EQ(navigation->state().forLecture(kSampleLectureId).readTab, ReadTab::script);
    const std::optional<SectionJumpRequest> &jump = container.read(sectionJumpProvider)->state();
    ASSERT_TRUE(jump);
    EXPECT_EQ(jump->tab, SectionJumpTab::script);
    EXPECT_TRUE(jump->fromOtherTab);
    EXPECT_EQ(jump->subId, 8);
    EXPECT_DOUBLE_EQ(jump->seconds, 75.39);

    click(visible("copySection")[0]);
    ASSERT_TRUE(test::spinUntil([&] { return !clipboard.texts.isEmpty(); }));
    // The copied major is Markdown: its heading carries the "## " mark as well as the number shown
    // on the card.
    EXPECT_TRUE(clipboard.texts[0].startsWith(QStringLiteral("## 1. 세포 주기의 큰 그림")))
        << clipboard.texts[0].toStdString();
    SnackBarHost *bars = container.read(snackBarHostProvider);
    ASSERT_TRUE(test::spinUntil([&] { return bars->visible(); }));
    EXPECT_EQ(bars->message(), QStringLiteral("이 대주제를 복사했어요"));
}

TEST_F(NotesTabTest, TheListKeepsRoomForThePlayerAndACardPlayedFromPulses)
{
    open();
    QQuickItem *list = find("notesList");
    struct Case
    {
        PlayerPhase phase;
        bool wide;
        double tour;
        double bottom;
    };
    // The columns are phase, wide, tour reserve and expected margin. In the last case 216 is the
    // reserve of 200 plus the 16 that remain without a player; the reserve is not added to the 144
    // of the second case.
    const Case cases[] = {
        { PlayerPhase::none, false, 0, 16 },
        { PlayerPhase::ready, false, 0, 144 },
        { PlayerPhase::ready, true, 0, 96 },
        { PlayerPhase::ready, false, 200, 216 },
    };
    for (const Case &c : cases) {
        PlayerStatus status;
        status.phase = c.phase;
        scope->setStatus(status);
        scope->setWide(c.wide);
        scope->setTourReserve(c.tour);
        // Read without running the event loop, so the margin has to follow the scope's setters at
        // once.
        EXPECT_EQ(list->property("bottomMargin").toDouble(), c.bottom)
            << status.toString().toStdString() << " wide " << c.wide << " tour " << c.tour;
    }

    // Tapping the second card's title plays from its start and pulses that card only, up and back to nothing.
    QQuickItem *second = titleOf(QStringLiteral("2. "));
    ASSERT_TRUE(second);
    click(second);
    QQuickItem *card = second;
    // The title row does not carry the pulse itself, so this climbs to the nearest ancestor that
    // does. `property()` returns an invalid variant for a name the item does not have.
    while (card && !card->property("pulse").isValid())
        card = card->parentItem();
    ASSERT_TRUE(card);
    // The rise has to be seen first. The pulse is also 0 before it starts, so the later wait for 0
    // would otherwise pass without any pulse.
    EXPECT_TRUE(test::spinUntil([&] { return card->property("pulse").toDouble() > 0.5; }));
    for (QQuickItem *title : visible("noteTitleRow")) {
        QQuickItem *other = title;
        while (other && !other->property("pulse").isValid())
            other = other->parentItem();
        if (other != card)
            EXPECT_EQ(other->property("pulse").toDouble(), 0);
    }
    EXPECT_TRUE(test::spinUntil([&] { return card->property("pulse").toDouble() == 0; }));
    ASSERT_FALSE(players.last()->seeks().empty());
}

TEST_F(NotesTabTest, NotesLoadedAgainWithOneSubtopicRenamedRedrawOnlyThatHeading)
{
    open();
    // Attached once the cards are shown, so it counts only resets caused by loading the notes
    // again.
    QSignalSpy resets(tab->cardsModel(), &QAbstractItemModel::modelReset);
    const QList<QQuickItem *> titles = visible("noteTitleRow");
    const QList<QQuickItem *> headings = visible("subtopicHeading");
    ASSERT_EQ(headings[0]->property("plainText").toString(), QStringLiteral("1-1. 세포는 왜 분열할까"));

    // Only the title of subtopic 1-1 differs from the text on screen. The override picks this up
    // when `retryNotes()` loads again.
    notesText
        = test::sampleDetailedNotes().replace(QStringLiteral("세포는 왜 분열할까"), QStringLiteral("세포는 왜 나뉠까"));
    tab->retryNotes();
    ASSERT_TRUE(test::spinUntil([&] {
        // Reads through the pointer taken before the reload, so a new delegate with the right text
        // would not satisfy it.
        return headings[0]->property("plainText").toString() == QStringLiteral("1-1. 세포는 왜 나뉠까");
    })) << "the heading shown takes the new text in place";
    // The lists hold pointers, so equality means the same items in the same order, not merely rows
    // that look alike.
    EXPECT_EQ(visible("noteTitleRow"), titles) << "every card keeps its delegate";
    EXPECT_EQ(visible("subtopicHeading"), headings) << "every subtopic keeps its delegate";
    EXPECT_TRUE(resets.isEmpty());
}

// Each step reloads notes whose layout matches what is on screen, apart from the move to the whole
// text. A tab that refreshed only when its cards or its kind of body changed would miss the new
// stamp and the corrected text.
TEST_F(NotesTabTest, NotesLoadedAgainShowTheirNewStampAndTextWhileTheLayoutStays)
{
    open(QSize(1280, 800), true, editedLecture);
    EXPECT_TRUE(visible("editSection").isEmpty()) << "notes never edited on the server";
    notesStamp = time::Instant::fromSeconds(1760000000);
    tab->retryNotes();
    EXPECT_TRUE(test::spinUntil([&] { return !visible("editSection").isEmpty(); }))
        << "the same cards with a stamp may be edited";

    // Notes without a major heading: the whole text.
    notesText = QStringLiteral("제목 없이 적은 노트\n\n첫 본문");
    tab->retryNotes();
    ASSERT_TRUE(test::spinUntil([&] { return !visible("notesWholeText").isEmpty(); }));
    notesText = QStringLiteral("제목 없이 적은 노트\n\n고친 본문");
    tab->retryNotes();
    // The body shows whole text before and after this reload, so only the text itself can reveal
    // that the new notes arrived.
    EXPECT_TRUE(test::spinUntil([&] {
        return visible("notesWholeText")[0]->property("text").toString().contains(QStringLiteral("고친 본문"));
    }));
}

TEST_F(NotesTabTest, ANoteEditedBeforeOpensItsMajorInTheEditorOnceEditingIsAllowed)
{
    // Set before `open`, so that the first load already carries the stamp and the edit buttons are
    // there with the cards.
    notesStamp = time::Instant::fromSeconds(1760000000);
    open(QSize(1280, 800), true, editedLecture);
    const QList<QQuickItem *> edits = visible("editSection");
    ASSERT_GE(edits.size(), 2);
    click(edits[1]);
    ASSERT_TRUE(test::spinUntil([&] { return editing.asked == QStringList { editedLecture }; }));
    EXPECT_TRUE(editing.opened.isEmpty()) << "not before the answer";

    // Gives the answer the click is waiting for. Until now the editor had been asked about the
    // lecture but no page had been opened.
    editing.editable.setValue(true);
    ASSERT_TRUE(test::spinUntil([&] { return editing.opened.size() == 1; }));
    const NoteEditPageArgs &page = editing.opened[0];
    EXPECT_EQ(page.lectureId, editedLecture);
    // Counted from 0: the second edit button belongs to major index 1, whose card is numbered 2.
    EXPECT_EQ(page.majorIndex, 1);
    EXPECT_EQ(page.scope, NoteEditScope::body);
    // The stamp and the whole Markdown go along unchanged, so the editor starts from exactly the
    // notes the tab was showing.
    EXPECT_EQ(page.baseUpdatedAt, notesStamp);
    EXPECT_EQ(page.notesMarkdown, test::sampleDetailedNotes());
    editing.closed.setValue();
}

TEST_F(NotesTabTest, ANoteJumpThatFindsNothingSaysSoAndOneThatFindsItsPlaceFlashesIt)
{
    open();
    NoteJumpNotifier *jumps = container.read(noteJumpProvider);
    // No major in the sample notes has this title. The request must still be cleared, just like
    // one that succeeds; the second jump below goes through the same notifier.
    jumps->jumpTo(kSampleLectureId, QStringLiteral("없는 대주제"), std::nullopt);
    SnackBarHost *bars = container.read(snackBarHostProvider);
    ASSERT_TRUE(test::spinUntil([&] { return bars->visible(); }));
    EXPECT_EQ(bars->message(), QStringLiteral("노트에서 해당 부분을 찾지 못했어요"));
    EXPECT_FALSE(jumps->state()) << "consumed";

    jumps->jumpTo(kSampleLectureId, QStringLiteral("세포질 분열"), QStringLiteral("식물 세포: 안에서 자라나는 세포판"));
    ASSERT_TRUE(test::spinUntil([&] { return !jumps->state(); }));
    EXPECT_TRUE(tab->flash()->key().isValid()) << "the subtopic it found flashes";
}

TEST_F(NotesTabTest, ASectionJumpSentWhileTheNotesLoadIsTakenOnceTheCardsShow)
{
    // Must come before `open`: the override chooses between waiting and loaded notes when it runs.
    notesReady.emplace();
    open(QSize(1280, 800), false);
    EXPECT_EQ(tab->body(), NotesTabBody::loading);
    EXPECT_FALSE(visible("notesLoading").isEmpty());
    // To "2-1." (subsection 15 of the second major).
    SectionJumpNotifier *jumps = container.read(sectionJumpProvider);
    jumps->request(kSampleLectureId, SectionJumpTab::notes, 146.72, 146.72, 15, 15);
    // Gives the tab the chance to take the request too early; without it the next check would pass
    // before the tab had reacted at all.
    test::drainEvents();
    EXPECT_TRUE(jumps->state()) << "waits for the text";

    notesReady->setValue();
    ASSERT_TRUE(test::spinUntil([&] { return !jumps->state(); })) << "taken once the cards show";
    // The key counts majors and subtopics from 0, so the subtopic numbered 2-1 is "1#0".
    EXPECT_TRUE(test::spinUntil([&] { return tab->flash()->key() == QVariant(QStringLiteral("1#0")); }))
        << "the subtopic it arrived at flashes";
}

// At 480 px wide the playing card must still come to the same share of the list as in the wide
// window.
TEST_F(NotesTabTest, ANarrowWindowShowsTheSameCards)
{
    open(QSize(480, 800));
    playAt(150000ms);
    EXPECT_TRUE(test::spinUntil([&] {
        QQuickItem *title = titleOf(QStringLiteral("2. "));
        return title && placeInList(title) > 0.1 && placeInList(title) < 0.16;
    }));
    saveScreenshot("notes-tab-narrow");
}

} // namespace
} // namespace tavoni

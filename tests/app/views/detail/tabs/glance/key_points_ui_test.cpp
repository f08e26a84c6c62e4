/*
 * Runs the key points view in a window over overridden providers and reads the outcome from the
 * visible items, the controller, the clipboard and the fake player. The data sits in Neighbours,
 * whose fields the provider factories read when they run: a test sets them before open(), or
 * changes them later and then invalidates the provider or clicks retry to have them read again.
 * Much of the outcome arrives through the event loop, so the tests wait with spinUntil before they
 * go on to read items or state.
 */
#include "app/core/message_error.h"
#include "app/models/sample_lecture_id.h"
#include "app/providers/audio/audio_notifier.h"
#include "app/providers/lecture_list_provider.h"
#include "app/providers/navigation_state.h"
#include "app/providers/notes/notes_data.h"
#include "app/providers/script/script_data.h"
#include "app/services/library/lecture_opened_service.h"
#include "app/services/library/result_data_service.h"
#include "app/services/study/study_services.h"
#include "app/shell/snack_bar_host.h"
#include "app/views/detail/tabs/glance/key_points_controller.h"
#include "app/views/detail/tabs/subtopic_flash_state.h"
#include "platform/async/spawn.h"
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

// An id other than the sample lecture's, because the sample offers no edit buttons at all.
const QString editedLecture = QStringLiteral("L1");
const QString lectureTitle = QStringLiteral("세포 분열 맛보기");

// The co_return is not reached, but its presence makes this a coroutine. The exception is
// therefore stored in the task and surfaces when the task is awaited, like a load that fails.
// Without it the throw would leave failing() at once, inside the provider factory.
QCoro::Task<std::optional<LectureNotes>> failing()
{
    throw MessageError(QStringLiteral("노트를 받지 못함"));
    co_return std::nullopt;
}

// Made before the window's container, so what the run borrows outlives it.
struct Neighbours
{
    test::FakeAudioPlayers players;
    test::FakeClipboard clipboard;
    test::ScriptedNoteEditing editing;
    QStringList opened;
    /// The notes' update stamp: only notes edited on the server before can be edited again.
    std::optional<time::Instant> notesStamp;
    /// What the next load of the notes gives: the sample notes, none, or a failure.
    enum class Notes { sample, none, failure } notes = Notes::sample;
    QList<CoreBox> boxes = test::sampleBoxes();
    // The lambda captures this, so the struct must stay where it was built and must not be copied
    // or moved.
    LectureOpenedRecorder recordOpened = [this](const QString &lectureId) { opened.append(lectureId); };
};

// One lecture, whose title the copy test expects at the top of the copied text.
QCoro::Task<QList<Lecture>> sampleList()
{
    Lecture sample;
    sample.id = kSampleLectureId;
    sample.title = lectureTitle;
    sample.status = QStringLiteral("completed");
    co_return QList<Lecture> { sample };
}

// The factories keep a reference to n and run again after an invalidation, so n has to outlive the
// container. Notes and boxes follow the fields of n, while script and majors are the fixed sample.
state::Overrides viewOverrides(Neighbours &n)
{
    state::Overrides overrides;
    n.players.addWithAudioTo(overrides)
        .with(lectureNotesProvider,
            [&n](state::Ref &, const QString &) {
                auto *notes = new LectureNotesNotifier;
                switch (n.notes) {
                case Neighbours::Notes::sample:
                    notes->start(test::settledValue<LectureNotes>(
                        LectureNotes { test::sampleDetailedNotes(), {}, n.notesStamp }));
                    break;
                case Neighbours::Notes::none:
                    notes->start(test::settledValue<LectureNotes>(std::nullopt));
                    break;
                case Neighbours::Notes::failure:
                    notes->start(failing());
                    break;
                }
                return notes;
            })
        .with(scriptDataProvider,
            [](state::Ref &, const QString &) { return test::loadedWith<ScriptDataNotifier>(test::sampleScript()); })
        .with(majorsDataProvider,
            [](state::Ref &, const QString &) { return test::loadedWith<MajorsDataNotifier>(test::sampleMajors()); })
        .with(boxesDataProvider,
            [&n](state::Ref &, const QString &) { return test::loadedWith<BoxesDataNotifier>(n.boxes); })
        .with(lectureListProvider,
            [](state::Ref &) {
                return new LectureListNotifier(
                    {}, async::timers(), [] { return sampleList(); }, []() -> QCoro::Task<void> { co_return; });
            })
        .with(clipboardProvider, [&n](state::Ref &) { return state::Service<Clipboard>::borrowing(&n.clipboard); })
        .with(lectureOpenedRecorderProvider,
            [&n](state::Ref &) { return state::Service<LectureOpenedRecorder>::borrowing(&n.recordOpened); })
        .with(
            studyServicesProvider, [&n](state::Ref &) { return state::Service<StudyServices>::borrowing(&n.editing); })
        .with(resultDataServiceProvider,
            [](state::Ref &) { return state::Service<ResultDataService>::borrowing(nullptr); });
    return overrides;
}

// The sample lecture's key points over the one audio player on a scripted media player.
class KeyPointsViewTest : public Neighbours, public test::WidgetWindow
{
protected:
    // Neighbours is the first base, so its members exist before viewOverrides refers to them and
    // are destroyed after the window. With the bases swapped, the window would be set up over
    // members not yet built.
    KeyPointsViewTest()
        : test::WidgetWindow(viewOverrides(*this))
    {
    }

    // Pass false for untilCards when the test expects a body without cards, as the wait would
    // otherwise time out. The ASSERT macros return from the function they stand in, so this one
    // must return void, and a failure here does not by itself end the calling test.
    void open(QSize size = QSize(1280, 800), const QString &lectureId = kSampleLectureId, bool untilCards = true)
    {
        audio = container.listen(audioProvider);
        lectures = container.listen(lectureListProvider);
        ASSERT_TRUE(load(QStringLiteral(R"(
            PlayerScope {
                anchors.fill: parent
                KeyPointsView { objectName: "view"; anchors.fill: parent; lectureId: "%1"; isActive: true }
            }
        )")
                             .arg(lectureId)
                             .toUtf8(),
            size));
        // The property is read as a plain QObject and cast back. A wrong type gives null, which
        // the check below reports.
        view = qobject_cast<KeyPointsController *>(find("view")->property("controller").value<QObject *>());
        ASSERT_TRUE(view);
        if (untilCards) {
            // Both conditions are needed: the controller's state does not prove that the title
            // rows are on screen, and the tests index into those rows straight away.
            ASSERT_TRUE(test::spinUntil(
                [&] { return view->body() == KeyPointsBody::cards && !visible("keyPointsTitleRow").isEmpty(); }));
        }
    }

    QList<QQuickItem *> visible(const char *name) const { return findAllVisible(name); }

    QString titleOf(QQuickItem *row) const { return findIn(row, "cardTitle")->property("plainText").toString(); }

    state::Listener<AudioNotifier> audio;
    state::Listener<LectureListNotifier> lectures;
    // Null until open() has found the view.
    KeyPointsController *view = nullptr;
};

TEST_F(KeyPointsViewTest, TheSampleLecturesCardsAreNumberedWithTheirPointsTimesAndTools)
{
    open();
    const QList<QQuickItem *> titles = visible("keyPointsTitleRow");
    ASSERT_GE(titles.size(), 2);
    EXPECT_EQ(titleOf(titles[0]), QStringLiteral("1. 세포 주기의 큰 그림"));
    EXPECT_EQ(titleOf(titles[1]), QStringLiteral("2. 간기: 분열을 준비하는 시간"));

    const QList<QQuickItem *> labels = visible("pointLabel");
    ASSERT_GE(labels.size(), 3);
    EXPECT_EQ(labels[0]->property("plainText").toString(), QStringLiteral("1-1. 세포는 왜 분열할까"));
    // The labels run through the cards in order. The first card has two points, so index 2 is the
    // first point of the second card.
    EXPECT_EQ(labels[2]->property("plainText").toString(), QStringLiteral("2-1. G1기: 자라고 점검하는 시기"));
    const QList<QQuickItem *> starts = visible("pointStart");
    ASSERT_GE(starts.size(), 2);
    // This is point 1-2, which starts at 75.39 s and is shown in whole seconds as 1 min 15 s.
    EXPECT_EQ(starts[1]->property("text").toString(), QStringLiteral("(01:15~)"));
    EXPECT_EQ(visible("pointNotesChevron").size(), labels.size()) << "every paired point offers its subtopic";
    EXPECT_TRUE(visible("cardNotesChevron").isEmpty()) << "paired cards offer no chevron of their own";
    EXPECT_TRUE(visible("editKeyPoints").isEmpty()) << "the sample lecture is not edited";
    EXPECT_EQ(visible("copyKeyPoints").size(), titles.size());
    // Comparing with a one-element list also checks that the opening was not recorded twice by
    // then.
    EXPECT_TRUE(test::spinUntil([&] { return opened == QStringList { kSampleLectureId }; }))
        << "drawn while active: the lecture counts as opened";
    saveScreenshot("key-points");
}

TEST_F(KeyPointsViewTest, APointPlaysFromItsSubtopicAndItsLabelOpensTheNotesThere)
{
    open();
    // The second point of the first card is subtopic 1-2, which starts at 75.39 s.
    const qsizetype before = players.last()->calls().size();
    click(visible("pointBody")[1]);
    ASSERT_TRUE(test::spinUntil([&] { return !players.last()->seeks().empty(); }));
    // The player is given whole milliseconds, so 75.39 s becomes 75390. The tolerance of 1 leaves
    // room for rounding the double.
    EXPECT_NEAR(double(players.last()->seeks().back().count()), 75390, 1);
    // Slicing from before leaves out the calls made while the view was opening.
    EXPECT_TRUE(players.last()->calls().mid(before).contains(QStringLiteral("play")));
    EXPECT_EQ(view->flash()->key(), QVariant(QStringLiteral("0#1")));
    EXPECT_EQ(view->flash()->kind(), SubtopicFlashKind::tap);

    // The fake plays only when told to report it. The pause expected below needs a player that the
    // notifier already regards as playing.
    players.last()->emitPlaying(true);
    ASSERT_TRUE(test::spinUntil([&] { return audio->isPlaying(); }));
    const qsizetype playing = players.last()->calls().size();
    click(visible("pointLabelRow")[1]);
    EXPECT_TRUE(
        test::spinUntil([&] { return players.last()->calls().mid(playing).contains(QStringLiteral("pause")); }));
    EXPECT_EQ(container.read(navigationProvider)->state().forLecture(kSampleLectureId).readTab, ReadTab::notes);
    const std::optional<SectionJumpRequest> &jump = container.read(sectionJumpProvider)->state();
    ASSERT_TRUE(jump);
    EXPECT_EQ(jump->tab, SectionJumpTab::notes);
    EXPECT_TRUE(jump->fromOtherTab);
    // The subtopic travels as its id. Both times in the jump are 0, not the subtopic's own 75.39.
    EXPECT_EQ(jump->subId, 8);
    EXPECT_DOUBLE_EQ(jump->majorStart, 0);
    EXPECT_DOUBLE_EQ(jump->seconds, 0);
    EXPECT_EQ(jump->segmentId, 0);
}

TEST_F(KeyPointsViewTest, BoxesLoadedAgainWithOnePointRewordedRedrawOnlyThatPoint)
{
    open();
    // The spy must be in place before the boxes change, or a reset would go uncounted. The items
    // held below are compared as pointers afterwards, so equal lists mean the same delegates in
    // the same order.
    QSignalSpy resets(view->cardsModel(), &QAbstractItemModel::modelReset);
    const QList<QQuickItem *> titles = visible("keyPointsTitleRow");
    const QList<QQuickItem *> points = visible("keyPoint");
    QQuickItem *firstText = visible("pointBody")[0]->childItems()[0];

    // Changing the field has no effect on the view by itself. The new text is picked up when the
    // invalidation below makes the factory run again.
    boxes[0].boxMarkdown.replace(
        QStringLiteral("그 방법이 세포 분열이에요."), QStringLiteral("그 방법이 바로 세포 분열이에요."));
    container.invalidate(boxesDataProvider, kSampleLectureId);
    ASSERT_TRUE(test::spinUntil([&] {
        return firstText->property("text").toString().contains(QStringLiteral("바로"));
    })) << "the point shown takes the new text in place";
    EXPECT_EQ(visible("keyPointsTitleRow"), titles) << "every card keeps its delegate";
    EXPECT_EQ(visible("keyPoint"), points) << "every point keeps its delegate";
    EXPECT_TRUE(resets.isEmpty());
}

TEST_F(KeyPointsViewTest, ACopiedCardCarriesTheLectureTitleAndTheNumberedMajorAndSaysSo)
{
    open();
    click(visible("copyKeyPoints")[1]);
    ASSERT_TRUE(test::spinUntil([&] { return !clipboard.texts.isEmpty(); }));
    // The copy is Markdown: the lecture title as a first-level heading, the numbered major as a
    // second-level one, then the point's label in bold above its body.
    EXPECT_TRUE(clipboard.texts[0].startsWith(QStringLiteral("# ") + lectureTitle
        + QStringLiteral("\n\n## 2. 간기: 분열을 준비하는 시간\n\n**2-1. G1기: 자라고 점검하는 시기**\n")))
        << clipboard.texts[0].toStdString();
    EXPECT_TRUE(clipboard.texts[0].endsWith(QStringLiteral("확인해요.\n")));
    SnackBarHost *bars = container.read(snackBarHostProvider);
    ASSERT_TRUE(test::spinUntil([&] { return bars->visible(); }));
    EXPECT_EQ(bars->message(), QStringLiteral("핵심 요약을 복사했어요"));
}

TEST_F(KeyPointsViewTest, ASectionJumpFlashesThePointOfItsSubtopicAndIsUsedUpEvenWhenNoCardMatches)
{
    open();
    SectionJumpNotifier *jumps = container.read(sectionJumpProvider);
    // To "5-3." (subsection 78 of the last major), far below the fold.
    jumps->request(kSampleLectureId, SectionJumpTab::keyPoints, 604.8905, 781.02, 61, 78);
    // An empty state means that the view has taken the jump.
    ASSERT_TRUE(test::spinUntil([&] { return !jumps->state(); }));
    // Label 5-3 is the third point of the fifth card, and the key counts both from 0, hence 4#2.
    EXPECT_TRUE(test::spinUntil([&] { return view->flash()->key() == QVariant(QStringLiteral("4#2")); }))
        << "the point it arrived at flashes";
    EXPECT_EQ(view->flash()->kind(), SubtopicFlashKind::arrival);

    jumps->request(kSampleLectureId, SectionJumpTab::keyPoints, 146.722, 146.72, 15, 15);
    EXPECT_TRUE(test::spinUntil([&] { return !jumps->state(); })) << "no card 0.002 away, consumed all the same";

    jumps->request(kSampleLectureId, SectionJumpTab::notes, 146.72, 146.72, 15, 15);
    // Something that must not happen cannot be waited for, so the pending events are run to give
    // the view its chance to take the jump before the check.
    test::drainEvents();
    EXPECT_TRUE(jumps->state()) << "another tab's jump is left for it";
}

TEST_F(KeyPointsViewTest, TheBodyShowsFailureNoNotesAndNotesWithoutKeyPoints)
{
    // Set before open(), because the first load of the notes happens there.
    notes = Notes::failure;
    open(QSize(1280, 800), kSampleLectureId, false);
    ASSERT_TRUE(test::spinUntil([&] { return !visible("keyPointsFailed").isEmpty(); }));
    EXPECT_EQ(findInWindow("centeredErrorMessage")->property("text").toString(),
        QStringLiteral("필기노트를 불러오지 못했어요."));

    // The source has to be changed before the click, since the retry runs the load anew and would
    // otherwise fail again.
    notes = Notes::sample;
    click(findInWindow("centeredErrorRetry"));
    ASSERT_TRUE(test::spinUntil([&] { return !visible("keyPointsTitleRow").isEmpty(); })) << "the retry loads again";

    // The notes stay loaded while the boxes become an empty list, which is a finished load and not
    // a failure.
    boxes = {};
    container.invalidate(boxesDataProvider, kSampleLectureId);
    ASSERT_TRUE(test::spinUntil([&] { return !visible("keyPointsEmpty").isEmpty(); }));
    EXPECT_EQ(
        visible("keyPointsEmpty")[0]->property("text").toString(), QStringLiteral("이 강의는 핵심요약이 따로 없어요"));

    // The boxes are still empty at this point, so both messages could apply. Missing notes take
    // precedence, and the other text must go.
    notes = Notes::none;
    container.invalidate(lectureNotesProvider, kSampleLectureId);
    EXPECT_TRUE(test::spinUntil([&] { return !visible("keyPointsNoNotes").isEmpty(); }));
    EXPECT_TRUE(visible("keyPointsEmpty").isEmpty());
}

TEST_F(KeyPointsViewTest, NotesEditedBeforeOpenTheBoxOfTheCardsMajorInTheEditor)
{
    notesStamp = time::Instant::fromSeconds(1760000000);
    open(QSize(1280, 800), editedLecture);
    const QList<QQuickItem *> edits = visible("editKeyPoints");
    ASSERT_GE(edits.size(), 2);
    click(edits[1]);
    // Editing starts with a question about this lecture, answered through editable. Waiting for
    // the question first proves that the click raised it before the answer lets the editor open.
    ASSERT_TRUE(test::spinUntil([&] { return editing.asked == QStringList { editedLecture }; }));
    editing.editable.setValue(true);
    ASSERT_TRUE(test::spinUntil([&] { return editing.opened.size() == 1; }));
    const NoteEditPageArgs &page = editing.opened[0];
    EXPECT_EQ(page.majorIndex, 1);
    EXPECT_EQ(page.scope, NoteEditScope::box);
    EXPECT_EQ(page.title, QStringLiteral("핵심요약 고치기"));
    // The sample box is compared trimmed because the editor receives it without the surrounding
    // whitespace.
    EXPECT_EQ(page.boxMarkdown, test::sampleBoxes()[1].boxMarkdown.trimmed());
    // The stamp loaded with the notes reaches the editor unchanged.
    EXPECT_EQ(page.baseUpdatedAt, notesStamp);
    // The edit action waits for the editor to close, so this lets it finish before the fixture
    // goes away.
    editing.closed.setValue();
}

TEST_F(KeyPointsViewTest, ANarrowWindowShowsTheSameCards)
{
    // No further wait is needed, as open() returns once the title rows are visible at this width
    // too.
    open(QSize(480, 800));
    EXPECT_EQ(titleOf(visible("keyPointsTitleRow")[0]), QStringLiteral("1. 세포 주기의 큰 그림"));
    saveScreenshot("key-points-narrow");
}

} // namespace
} // namespace tavoni

/*
 * Shows the glance tab in a window and checks what is visible, what a click leads to and when a
 * lecture counts as opened. Neighbours holds what a test sets: the stamp, the summary and whether
 * the first load fails. The notes provider reads these each time it builds, so a change shows
 * after the next load, for which tests call retry. In return, the recorder collects opened
 * lectures and the scripted editing collects questions and pages. Tests begin with open, which
 * loads the QML, finds the controller and waits for the expected body.
 */
#include "app/models/sample_lecture_id.h"
#include "app/providers/notes/notes_data.h"
#include "app/providers/tab_top/tab_top_notifier.h"
#include "app/services/library/lecture_opened_service.h"
#include "app/services/library/result_data_service.h"
#include "app/services/study/study_services.h"
#include "app/views/detail/study_check/study_check_model.h"
#include "app/views/detail/tabs/glance/glance_tab_controller.h"
#include "app/widgets/reading/wide_reading_scope.h"
#include "platform/state/service.h"
#include "tests/app/views/detail/sample_lecture_data.h"
#include "tests/app/views/detail/tabs/scripted_note_editing.h"
#include "tests/app/widgets/widget_window.h"
#include "tests/support/event_loop.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace tavoni {
namespace {

const QString editedLecture = QStringLiteral("L1");

// Because of co_return this is a coroutine, so the throw ends up in the task as a failed load and
// does not leave the call. Nothing is awaited, so either result is there at once.
QCoro::Task<std::optional<LectureNotes>> settledNotes(std::optional<LectureNotes> notes, bool fail)
{
    if (fail)
        throw std::runtime_error("notes unavailable");
    co_return notes;
}

// Made before the window's container, so what the run borrows outlives it.
struct Neighbours
{
    test::ScriptedNoteEditing editing;
    QStringList opened;
    /// The notes' update stamp: only notes edited on the server before can be edited again.
    std::optional<time::Instant> notesStamp;
    /// The summary when not the sample lecture's.
    std::optional<QString> summaryText;
    /// The first load of the notes fails.
    bool failFirst = false;
    int notesBuilds = 0;
    // The lambda captures this, so it appends to the list of the very object it was made in; a
    // copy of the struct would still write to the first one's list.
    LectureOpenedRecorder recordOpened = [this](const QString &lectureId) { opened.append(lectureId); };
};

state::Overrides tabOverrides(Neighbours &n)
{
    state::Overrides overrides;
    overrides
        .with(lectureNotesProvider,
            [&n](state::Ref &, const QString &) {
                auto *notes = new LectureNotesNotifier;
                // Builds are counted only while failFirst is set, as the right side is not
                // evaluated otherwise. With it set, the first build sees 0 and fails, the second
                // sees 1 and loads, and the count ends at 2.
                const bool fail = n.failFirst && n.notesBuilds++ == 0;
                notes->start(settledNotes(LectureNotes { test::sampleDetailedNotes(),
                                              n.summaryText.value_or(test::sampleSummary()), n.notesStamp },
                    fail));
                return notes;
            })
        .with(lectureOpenedRecorderProvider,
            [&n](state::Ref &) { return state::Service<LectureOpenedRecorder>::borrowing(&n.recordOpened); })
        .with(
            studyServicesProvider, [&n](state::Ref &) { return state::Service<StudyServices>::borrowing(&n.editing); })
        .with(resultDataServiceProvider,
            [](state::Ref &) { return state::Service<ResultDataService>::borrowing(nullptr); });
    return overrides;
}

// A lecture's glance tab on screen, over notes that load at once.
class GlanceTabUiTest : public Neighbours, public test::WidgetWindow
{
protected:
    // The overrides refer to the Neighbours base, which is complete here because it is listed
    // before the window.
    GlanceTabUiTest()
        : test::WidgetWindow(tabOverrides(*this))
    {
    }

    // The body to wait for is a parameter because a failed load does not reach the summary. A
    // failed ASSERT in here leaves this helper only; the calling test goes on.
    void open(
        const QString &lectureId, bool active, QSize size = QSize(1280, 800), GlanceBody until = GlanceBody::summary)
    {
        ASSERT_TRUE(load(QStringLiteral(R"(
            PlayerScope {
                anchors.fill: parent
                WideReadingScope {
                    anchors.fill: parent
                    GlanceTab { objectName: "tab"; anchors.fill: parent; lectureId: "%1"; isActive: %2 }
                }
            }
        )")
                             .arg(lectureId, active ? QStringLiteral("true") : QStringLiteral("false"))
                             .toUtf8(),
            size));
        // The QML item exposes its controller as a property. The cast gives null for a missing or
        // different object, which the next check catches before tab is used.
        tab = qobject_cast<GlanceTabController *>(find("tab")->property("controller").value<QObject *>());
        ASSERT_TRUE(tab);
        ASSERT_TRUE(test::spinUntil([&] { return tab->body() == until; }));
    }

    /// Lets the window draw a few more frames.
    void drawFrames(int count)
    {
        int drawn = 0;
        const QMetaObject::Connection counting
            = QObject::connect(&window, &QQuickWindow::frameSwapped, [&] { ++drawn; });
        EXPECT_TRUE(test::spinUntil([&] {
            // A window at rest draws no new frame by itself, so each pass asks for one until
            // enough have been swapped.
            window.update();
            return drawn >= count;
        }));
        // The lambda writes to the local counter, so the connection must end before this function
        // returns.
        QObject::disconnect(counting);
    }

    QList<QQuickItem *> visible(const char *name) const { return findAllVisible(name); }

    GlanceTabController *tab = nullptr;
};

TEST_F(GlanceTabUiTest, TheSampleLecturesSummaryShowsWithoutAnEditActionAndCountsAsOpened)
{
    open(kSampleLectureId, true);
    const QList<QQuickItem *> texts = visible("studyCheckText");
    ASSERT_EQ(texts.size(), 1);
    // The card's title stands for the summary's first heading; its self-check questions have a card of their own.
    EXPECT_EQ(texts[0]->property("text").toString(),
        StudyCheckModel::withoutFirstHeading(parseStudyCheck(test::sampleSummary()).body));
    EXPECT_FALSE(visible("studyCheckItems").isEmpty());
    EXPECT_FALSE(visible("studyCheckTitleRow").isEmpty());
    EXPECT_TRUE(visible("editStudyCheck").isEmpty()) << "the sample lecture is not edited";
    // Being opened is recorded after the summary is drawn, which may be later than the body's
    // change, so the test waits for it.
    EXPECT_TRUE(test::spinUntil([&] { return opened == QStringList { kSampleLectureId }; }))
        << "drawn while active: the lecture counts as opened";
    // In the readable width the summary's column is capped and centred.
    QQuickItem *view = find("notesStudyCheck");
    EXPECT_EQ(view->width(), readableColumnCap);
    // Half of the width the cap leaves over lies on each side of the column in the 1280 pixel
    // window.
    EXPECT_EQ(view->x(), (1280 - readableColumnCap) / 2);
    saveScreenshot("glance-tab");
}

TEST_F(GlanceTabUiTest, AnInactiveTabNeverRecordsTheLectureAsOpened)
{
    open(kSampleLectureId, false);
    // A wrong recording would come with drawing, so a few frames must pass before the empty list
    // means anything.
    drawFrames(3);
    EXPECT_TRUE(opened.isEmpty());

    // Nothing is loaded again here; selecting the tab that is already drawn is enough to record
    // the lecture.
    find("tab")->setProperty("isActive", true);
    EXPECT_TRUE(test::spinUntil([&] { return opened == QStringList { kSampleLectureId }; })) << "once selected it does";
}

TEST_F(GlanceTabUiTest, StampedNotesOfferTheEditButtonWhichAsksFirst)
{
    // Set before open, since the provider copies the stamp into the notes when it builds them.
    notesStamp = time::Instant::fromSeconds(1760000000);
    open(editedLecture, true);
    const QList<QQuickItem *> edits = visible("editStudyCheck");
    ASSERT_EQ(edits.size(), 1);
    EXPECT_EQ(edits[0]->property("tooltip").toString(), QStringLiteral("한눈에 고치기"));
    click(edits[0]);
    // The click only asks whether editing is possible; the page opens after the answer given
    // below.
    ASSERT_TRUE(test::spinUntil([&] { return editing.asked == QStringList { editedLecture }; }));
    editing.editable.setValue(true);
    ASSERT_TRUE(test::spinUntil([&] { return editing.opened.size() == 1; }));
    EXPECT_EQ(editing.opened[0].baseUpdatedAt, notesStamp);
    editing.closed.setValue();
}

TEST_F(GlanceTabUiTest, NotesLoadedAgainShowTheirNewStampAndSummaryWhileTheSummaryStaysShown)
{
    open(editedLecture, true);
    EXPECT_TRUE(visible("editStudyCheck").isEmpty()) << "notes never edited on the server";
    // Changing the field alone does nothing on screen; retry builds the notes again and they then
    // carry the stamp.
    notesStamp = time::Instant::fromSeconds(1760000000);
    tab->retry();
    EXPECT_TRUE(test::spinUntil([&] { return !visible("editStudyCheck").isEmpty(); }))
        << "the same summary with a stamp may be edited";

    // This text has no heading and no questions, so it must be shown whole. The wait also demands
    // a single text item, so the former summary may not remain beside it.
    summaryText = QStringLiteral("고친 요약");
    tab->retry();
    EXPECT_TRUE(test::spinUntil([&] {
        const QList<QQuickItem *> texts = visible("studyCheckText");
        return texts.size() == 1 && texts[0]->property("text").toString() == QStringLiteral("고친 요약");
    }));
}

TEST_F(GlanceTabUiTest, AFailedLoadOffersARetryThatLoadsTheNotesAgain)
{
    failFirst = true;
    // Waits for the failed body; the default would wait for a summary that comes only after the
    // retry.
    open(editedLecture, true, QSize(1280, 800), GlanceBody::failed);
    EXPECT_FALSE(visible("glanceFailed").isEmpty());
    EXPECT_TRUE(visible("studyCheckText").isEmpty());
    EXPECT_TRUE(opened.isEmpty()) << "nothing drawn of the lecture yet";
    const QList<QQuickItem *> retry = visible("centeredErrorRetry");
    ASSERT_EQ(retry.size(), 1);
    click(retry[0]);
    // The click on the visible button must reach the controller's reload, since the test does not
    // call retry itself.
    ASSERT_TRUE(test::spinUntil([&] { return tab->body() == GlanceBody::summary; }));
    EXPECT_EQ(notesBuilds, 2);
    EXPECT_FALSE(visible("studyCheckText").isEmpty());
}

TEST_F(GlanceTabUiTest, ASecondTapOnTheTabGlidesTheSummaryToItsTop)
{
    open(kSampleLectureId, true, QSize(480, 300));
    QQuickItem *scroll = find("glanceScroll");
    // The window is 300 high, so content taller than 600 leaves more than 300 pixels to scroll and
    // the position set next is within range.
    ASSERT_TRUE(test::spinUntil([&] { return scroll->property("contentHeight").toDouble() > 600; }));
    scroll->setProperty("contentY", 300);
    TabTopNotifier *tabTop = container.read(tabTopProvider);
    // Two near misses: the right tab for another lecture, then the right lecture for another tab.
    // Each must be ignored, so both parts of a request have to match.
    tabTop->request(QStringLiteral("other"), TabTopTarget::glance);
    tabTop->request(kSampleLectureId, TabTopTarget::notes);
    test::drainEvents();
    EXPECT_EQ(scroll->property("contentY").toDouble(), 300) << "another lecture's or tab's request moves nothing";

    tabTop->request(kSampleLectureId, TabTopTarget::glance);
    // The position is waited for and not read at once, because a glide takes some frames to reach
    // 0.
    EXPECT_TRUE(test::spinUntil([&] { return scroll->property("contentY").toDouble() == 0; }));
}

} // namespace
} // namespace tavoni

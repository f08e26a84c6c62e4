/*
 * Tests the glance tab's controller without a window: which body it shows, when it offers editing
 * and what it opens the editor with. NotesScript decides how each load of the notes ends, the
 * scripted editing records what is asked and opened and holds its answers until the test gives
 * them, and GlanceRun puts both behind the providers. Both are held by reference, so a test
 * declares them before the run. It then opens a tab and lets the event loop run until the body has
 * settled.
 */
#include "app/models/notes/study_check_edit_service.h"
#include "app/models/sample_lecture_id.h"
#include "app/providers/notes/notes_data.h"
#include "app/services/library/result_data_service.h"
#include "app/services/study/study_services.h"
#include "app/views/detail/tabs/glance/glance_tab_controller.h"
#include "platform/async/future.h"
#include "platform/state/service.h"
#include "tests/app/views/detail/tabs/scripted_note_editing.h"
#include "tests/support/event_loop.h"
#include "tests/support/served_container.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

namespace tavoni {
namespace {

const QString lecture = QStringLiteral("L1");
const QString summary
    = QStringLiteral("# 요약\n\n- 간기가 가장 길어요.\n\n## 자가 점검\n\n**Q.** DNA 복제 시기는? → **A.** S기\n");
const time::Instant stamp = time::Instant::fromSeconds(1760000000);

// Both parameters are taken by value, so the coroutine keeps them while it waits. With a future
// whose promise is not fulfilled, the load stays pending.
QCoro::Task<std::optional<LectureNotes>> notesAfter(async::Future<void> ready, std::optional<LectureNotes> notes)
{
    co_await ready;
    co_return notes;
}

QCoro::Task<std::optional<LectureNotes>> failingNotes()
{
    // Awaiting makes this function a coroutine, so the exception is kept in the task and reaches
    // the notifier as a failed load. Without it the throw would leave the call itself.
    co_await async::Future<void>::ready();
    throw std::runtime_error("notes unavailable");
}

// What the run's notes load gives; each build of the lecture's notes takes the next answer, the last one repeating.
struct NotesScript
{
    enum class Answer { never, failure, none, summary, summaryWithoutStamp };

    QList<Answer> answers { Answer::summary };
    int builds = 0;
    // Held by the script and not fulfilled, so the load that waits for it keeps the tab in its
    // loading state.
    async::Promise<void> never;

    LectureNotesNotifier *make()
    {
        // The index stops at the last answer while builds counts on: with failure and summary,
        // builds 0, 1 and 2 get failure, summary and summary. The list must not be empty, or the
        // index would be -1.
        const Answer answer = answers.at(std::min<qsizetype>(builds++, answers.size() - 1));
        auto *notifier = new LectureNotesNotifier;
        switch (answer) {
        case Answer::never:
            notifier->start(notesAfter(never.future(), std::nullopt));
            break;
        case Answer::failure:
            notifier->start(failingNotes());
            break;
        case Answer::none:
            notifier->start(notesAfter(async::Future<void>::ready(), std::nullopt));
            break;
        case Answer::summary:
        // Both answers give the same texts and differ in the stamp alone, so a difference in
        // canEdit can come from nothing else.
        case Answer::summaryWithoutStamp:
            notifier->start(notesAfter(async::Future<void>::ready(),
                LectureNotes { QStringLiteral("## 상세"), summary,
                    answer == Answer::summary ? std::optional(stamp) : std::nullopt }));
            break;
        }
        return notifier;
    }
};

// A run whose notes and note editing the test scripts, and a glance tab's controller on one of its screens.
struct GlanceRun
{
    // The overrides keep references to both arguments, so these must outlive the run.
    explicit GlanceRun(NotesScript &notes, test::ScriptedNoteEditing &editing)
        : served(overridesFor(notes, editing))
    {
    }

    // Static because it runs in the initializer of served, before the run has any member to use.
    static state::Overrides overridesFor(NotesScript &notes, test::ScriptedNoteEditing &editing)
    {
        state::Overrides overrides;
        overrides.with(lectureNotesProvider, [&notes](state::Ref &, const QString &) { return notes.make(); })
            .with(studyServicesProvider,
                [&editing](state::Ref &) { return state::Service<StudyServices>::borrowing(&editing); })
            .with(resultDataServiceProvider,
                [](state::Ref &) { return state::Service<ResultDataService>::borrowing(nullptr); });
        return overrides;
    }

    GlanceTabController *open(const QString &lectureId, bool active = true)
    {
        // Properties are set before componentComplete, the order in which a QML engine does it.
        // The YouTube flag is on so that the editor test can find it again in the opened page.
        auto *tab = new GlanceTabController(served.screen);
        tab->setLectureId(lectureId);
        tab->setActive(active);
        tab->setYoutube(true);
        tab->componentComplete();
        return tab;
    }

    test::ServedContainer served;
};

TEST(GlanceTabTest, TheBodyFollowsTheNotesAndTheEditActionNeedsAStampAndAManageableLecture)
{
    using Answer = NotesScript::Answer;
    struct Case
    {
        const char *name;
        Answer answer;
        QString lectureId;
        bool active;
        GlanceBody body;
        bool canEdit;
        bool eligible;
    };
    // Editing needs a summary, a stamp and a lecture other than the sample, whether or not the tab
    // is selected. Eligibility needs a summary and the selected tab, whether or not there is a
    // stamp. The last row shows the two apart: it can be edited but is not eligible.
    const Case cases[] = {
        { "loading", Answer::never, lecture, true, GlanceBody::loading, false, false },
        { "failed", Answer::failure, lecture, true, GlanceBody::failed, false, false },
        { "no notes result", Answer::none, lecture, true, GlanceBody::empty, false, false },
        { "stamped notes", Answer::summary, lecture, true, GlanceBody::summary, true, true },
        { "notes never edited on the server", Answer::summaryWithoutStamp, lecture, true, GlanceBody::summary, false,
            true },
        { "the sample lecture", Answer::summary, kSampleLectureId, true, GlanceBody::summary, false, true },
        { "another tab selected", Answer::summary, lecture, false, GlanceBody::summary, true, false },
    };
    for (const Case &c : cases) {
        NotesScript notes;
        notes.answers = { c.answer };
        test::ScriptedNoteEditing editing;
        GlanceRun run(notes, editing);
        GlanceTabController *tab = run.open(c.lectureId, c.active);
        // The pending load never leaves the loading state, so waiting for it could only time out.
        if (c.answer != Answer::never)
            ASSERT_TRUE(test::spinUntil([&] { return tab->body() != GlanceBody::loading; })) << c.name;
        test::drainEvents();
        EXPECT_EQ(tab->body(), c.body) << c.name;
        EXPECT_EQ(tab->canEdit(), c.canEdit) << c.name;
        EXPECT_EQ(tab->openedEligible(), c.eligible) << c.name;
        EXPECT_EQ(tab->summaryMarkdown(), c.body == GlanceBody::summary ? summary : QString()) << c.name;

        // An edit the tab does not offer asks nothing.
        tab->edit();
        test::drainEvents();
        // edit is called in each case, and the service must have been asked exactly where canEdit
        // holds.
        EXPECT_EQ(editing.asked.isEmpty(), !c.canEdit) << c.name;
    }
}

TEST(GlanceTabTest, RetryLoadsTheNotesAgainAndSelectingTheTabMakesItEligible)
{
    NotesScript notes;
    // The first build fails and the one that retry causes succeeds, hence the two builds counted
    // below.
    notes.answers = { NotesScript::Answer::failure, NotesScript::Answer::summary };
    test::ScriptedNoteEditing editing;
    GlanceRun run(notes, editing);
    // Opened unselected, so the loaded summary alone does not make the tab eligible and the later
    // selection is what tips it.
    GlanceTabController *tab = run.open(lecture, false);
    ASSERT_TRUE(test::spinUntil([&] { return tab->body() == GlanceBody::failed; }));

    tab->retry();
    ASSERT_TRUE(test::spinUntil([&] { return tab->body() == GlanceBody::summary; }));
    EXPECT_EQ(notes.builds, 2);
    EXPECT_FALSE(tab->openedEligible());
    int eligibleChanges = 0;
    // Connected after the load, so just the change caused by selecting the tab is counted.
    QObject::connect(tab, &GlanceTabController::openedEligibleChanged, [&] { ++eligibleChanges; });
    tab->setActive(true);
    EXPECT_TRUE(tab->openedEligible());
    EXPECT_EQ(eligibleChanges, 1);
}

TEST(GlanceTabTest, TheEditorOpensOnTheSplitSummaryOnlyWhenAllowedAndTheTabIsStillThere)
{
    struct Case
    {
        const char *name;
        bool allowed;
        bool tabGoneFirst;
        bool opens;
    };
    const Case cases[] = {
        { "allowed", true, false, true },
        { "refused", false, false, false },
        { "the tab went before the answer", true, true, false },
    };
    for (const Case &c : cases) {
        NotesScript notes;
        test::ScriptedNoteEditing editing;
        GlanceRun run(notes, editing);
        // A QPointer, since one case deletes the tab halfway and the pointer then turns null.
        QPointer<GlanceTabController> tab = run.open(lecture);
        ASSERT_TRUE(test::spinUntil([&] { return tab->canEdit(); })) << c.name;
        tab->edit();
        ASSERT_TRUE(test::spinUntil([&] { return editing.asked == QStringList { lecture }; })) << c.name;
        // The question has been asked but not answered yet, so an editor open at this point would
        // have ignored the answer.
        EXPECT_TRUE(editing.opened.isEmpty()) << c.name << ": not before the answer";

        // Deletes the tab while its question is still open. The answer given next is a yes, so the
        // editor stays closed only because the tab is gone.
        if (c.tabGoneFirst)
            delete tab.data();
        editing.editable.setValue(c.allowed);
        test::drainEvents();
        if (!c.opens) {
            EXPECT_TRUE(editing.opened.isEmpty()) << c.name;
            continue;
        }
        ASSERT_EQ(editing.opened.size(), 1) << c.name;
        const NoteEditPageArgs &page = editing.opened[0];
        EXPECT_EQ(page.lectureId, lecture);
        EXPECT_TRUE(page.isYoutube);
        EXPECT_EQ(page.title, QStringLiteral("한눈에 고치기"));
        // The summary is handed over already split into its text and its questions; it holds one
        // question, hence one item.
        EXPECT_EQ(page.studyDoc, StudyCheckEditService::split(summary));
        EXPECT_EQ(page.studyDoc->items.size(), 1);
        // The page gets the stamp of the notes it was opened from, so the edit stays tied to that
        // state of them.
        EXPECT_EQ(page.baseUpdatedAt, stamp);
        EXPECT_TRUE(page.majorStarts.isEmpty());
        EXPECT_TRUE(page.boxes.isEmpty());
        EXPECT_TRUE(page.notesMarkdown.isEmpty()) << "the detailed notes are not what is edited";
        EXPECT_EQ(page.scope, NoteEditScope::body);
        // Reports the page as closed, so nothing is left waiting for it when this case's run is
        // torn down.
        editing.closed.setValue();
    }
}

} // namespace
} // namespace tavoni

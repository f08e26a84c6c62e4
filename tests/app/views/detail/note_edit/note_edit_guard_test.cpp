/*
 * Covers the way into the note editor and one limit inside it. The first tests check whether a
 * lecture's notes may be edited, given its id and the reported links, and whether the user is told
 * why not. The next follows the editor route from its push to its pop through a real router. The
 * last checks how heading lines are counted and how an edit that adds one too many is turned back.
 */
#include "app/models/sample_lecture_id.h"
#include "app/navigation/root_navigator.h"
#include "app/shell/snack_bar_host.h"
#include "app/views/detail/note_edit/block_heading_lines.h"
#include "app/views/detail/note_edit/note_edit_guard.h"
#include "platform/router/router.h"
#include "tests/support/event_loop.h"
#include "tests/support/served_container.h"
#include "tests/support/shell_fakes.h"

#include <gtest/gtest.h>

namespace tavoni {
namespace {

const QString lecture = QStringLiteral("L1");

// The checks before the editor opens, on a run whose links the test gives.
class NoteEditableTest : public ::testing::Test
{
protected:
    NoteEditableTest()
        : run(state::Overrides().with(connectivityClientProvider,
            [this](state::Ref &) { return state::Service<ConnectivityClient>::borrowing(&links); }))
    {
    }

    SnackBarHost *snacks() { return run.container.read(snackBarHostProvider); }

    // Declared before `run`, whose overrides borrow it: it is constructed first and destroyed
    // last.
    test::FakeConnectivityClient links;
    test::ServedContainer run;
};

TEST_F(NoteEditableTest, NotesAreEditableUnlessTheSampleOrEveryLinkIsNone)
{
    // One usable link is enough, so none beside ethernet passes. An empty report also passes,
    // because it does not say that there is no link.
    const struct
    {
        const char *name;
        QString lectureId;
        ConnectivityResults links;
        bool editable;
    } cases[] = {
        { "sample lecture", kSampleLectureId, { ConnectivityResult::wifi }, false },
        { "no link", lecture, { ConnectivityResult::none }, false },
        { "wifi", lecture, { ConnectivityResult::wifi }, true },
        { "none beside ethernet", lecture, { ConnectivityResult::none, ConnectivityResult::ethernet }, true },
        { "nothing reported", lecture, {}, true },
    };
    for (const auto &c : cases) {
        // Clears the message left by the "no link" row, which would otherwise count as shown in
        // the rows after it.
        snacks()->hideCurrent();
        links.current = {};
        links.current.setValue(c.links);
        EXPECT_EQ(test::await(ensureNoteEditable(run.screen, c.lectureId)), c.editable) << c.name;
        // Only the missing link is explained to the user. The sample is refused without a message.
        const bool told = c.editable == false && c.lectureId != kSampleLectureId;
        EXPECT_EQ(snacks()->visible(), told) << c.name;
        if (told) {
            EXPECT_EQ(snacks()->message(), QStringLiteral("노트를 고치려면 인터넷 연결이 필요해요")) << c.name;
        }
    }
}

TEST_F(NoteEditableTest, AConnectivityCheckThatFailsDoesNotKeepTheUserFromTheirNotes)
{
    // A check that throws says nothing about the links, so it counts as editable and shows no
    // message.
    links.current.setException(std::make_exception_ptr(std::runtime_error("no service")));
    EXPECT_TRUE(test::await(ensureNoteEditable(run.screen, lecture)));
    EXPECT_FALSE(snacks()->visible());
}

TEST_F(NoteEditableTest, TheEditorIsPushedWithItsArgumentsAndTheOpeningEndsAtItsPop)
{
    router::RouterConfig config;
    const QUrl empty(QStringLiteral("data:text/plain,"));
    config.routes = { { QStringLiteral("/detail/:lectureId"), QStringLiteral("detail"), empty },
        { QStringLiteral("/detail/:lectureId/edit"), QStringLiteral("noteEditor"), empty } };
    // The id "L/1" contains a slash, which is written as %2F so that it stays one path segment and
    // matches :lectureId. The parameter is read back decoded further down.
    config.initialLocation = QStringLiteral("/detail/L%2F1");
    router::Router router(config);
    router.attachView();
    run.container.read(rootNavigatorProvider)->set(&router);

    const NoteEditPageArgs args { .lectureId = QStringLiteral("L/1"), .title = QStringLiteral("한눈에 고치기") };
    QCoro::Task<void> opening = openNoteEditor(run.screen, args);
    bool ended = false;
    // The task and the flag are passed as parameters because a coroutine keeps its parameters in
    // its own frame. Captures would live in the lambda object, a temporary that is gone after this
    // statement, while the coroutine is still suspended.
    QCoro::Task<void> waiting = [](QCoro::Task<void> task, bool *flag) -> QCoro::Task<void> {
        co_await std::move(task);
        *flag = true;
    }(std::move(opening), &ended);
    test::drainEvents();
    ASSERT_EQ(router.top()->name(), u"noteEditor");
    EXPECT_EQ(router.top()->params().value(QStringLiteral("lectureId")).toString(), QStringLiteral("L/1"));
    EXPECT_EQ(router.top()->extra().value<NoteEditPageArgs>(), args);
    // The editor is on top but has not been popped, so the opening must still be waiting.
    EXPECT_FALSE(ended);

    router.pop();
    test::await(std::move(waiting));
    EXPECT_TRUE(ended);
    // The router is local to this test while `run` belongs to the fixture and outlives it, so the
    // navigator must not keep the pointer.
    run.container.read(rootNavigatorProvider)->set(nullptr);
}

TEST(BlockHeadingLinesTest, OnlyEditsThatAddHeadingLinesAreRefused)
{
    // A heading line starts with "##" and a space or tab, or with "###" and a space. The fenced
    // case gives 2: one line inside the fence and one after it.
    const struct
    {
        const char *name;
        QString text;
        int count;
    } counts[] = {
        { "major with a space", QStringLiteral("## 제목"), 1 },
        { "major with a tab", QStringLiteral("글\n##\t제목"), 1 },
        { "sub heading", QStringLiteral("### 소제목"), 1 },
        { "sub heading needs a space", QStringLiteral("###\t소제목"), 0 },
        { "four number signs are text", QStringLiteral("#### 더 깊은 제목"), 0 },
        { "not at a line start", QStringLiteral("글 ## 제목"), 0 },
        { "fences do not hide them", QStringLiteral("```\n## 코드\n```\n### 하나"), 2 },
        { "a carriage return starts a line", QStringLiteral("글\r## 제목"), 1 },
    };
    for (const auto &c : counts)
        EXPECT_EQ(BlockHeadingLines::count(c.text), c.count) << c.name;

    BlockHeadingLines lines;
    // The old text already holds one heading line, inside its fence, so a limit of 1 leaves no
    // room for another.
    lines.setAllowed(1);
    int refusals = 0;
    QObject::connect(&lines, &BlockHeadingLines::refused, [&refusals] { ++refusals; });
    const TextEditValue old { QStringLiteral("```\n## 코드\n```"), 3, 3 };
    const TextEditValue tolerated { QStringLiteral("```\n## 코드 고침\n```"), 4, 4 };
    EXPECT_EQ(lines.formatEditUpdate(old, tolerated), tolerated) << "a starting heading line may stay";
    // This text has two heading lines, one more than allowed. The old value comes back whole,
    // cursor included, and no part of the edit is kept.
    const TextEditValue second { QStringLiteral("```\n## 코드\n```\n### 새"), 20, 20 };
    EXPECT_EQ(lines.formatEditUpdate(old, second), old) << "a second one is refused whole";
    // One refusal after two edits also shows that the tolerated edit did not emit the signal.
    EXPECT_EQ(refusals, 1);
}

} // namespace
} // namespace tavoni

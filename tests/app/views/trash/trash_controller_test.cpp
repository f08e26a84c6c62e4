/*
 * Runs the trash's controller in a served container whose lists come from the fake backend, and
 * checks the rows, questions and messages a user would meet. A test puts lectures and chats into
 * the backend, then calls open(), which waits until neither list is loading. An action passes a
 * scripted answer, then goes to the fixture's noted actions and on to the backend; success reloads
 * the lists, a refusal ends as a snack bar message collected in `shown`. Answers are queued with
 * confirmNext() before the action that asks.
 */
#include "app/shell/snack_bar_host.h"
#include "app/views/trash/trash_controller.h"
#include "tests/app/views/trash/trash_test_bed.h"
#include "tests/support/event_loop.h"
#include "tests/support/scripted_screen_dialogs.h"
#include "tests/support/served_container.h"

#include <gtest/gtest.h>

#include <chrono>

namespace tavoni::test {
namespace {

using namespace std::chrono_literals;
using Kind = AskedDialog::Kind;

/// The trash's state in a served run over the fake backend, its questions answered from a script; messages land on
/// that run's snack bars.
class TrashControllerTest : public TrashTestBed
{
protected:
    void SetUp() override
    {
        TrashTestBed::SetUp();
        // The lambda looks `served` up at each reload rather than now: it is still null while the
        // container is being built, and a reload in that time does nothing.
        served = std::make_unique<ServedContainer>(
            trashOverrides([this] { return served ? &served->container : nullptr; }));
        dialogs = new ScriptedScreenDialogs(served->screen);
        // The visible() test keeps a change that leaves no bar up out of `shown`, which then holds
        // the messages in the order they appeared.
        QObject::connect(host(), &SnackBarHost::barChanged, served->screen, [this] {
            if (host()->visible())
                shown.append(host()->message());
        });
    }
    void TearDown() override
    {
        // host() reads from the served container, so the bar is hidden while that still exists.
        // The controller goes before the container it is attached to, and the backend last, since
        // the container's providers use its client.
        host()->hideCurrent();
        controller.reset();
        served.reset();
        TrashTestBed::TearDown();
    }

    SnackBarHost *host() { return served->container.read(snackBarHostProvider); }
    /// The screen's state once both lists have come.
    TrashController &open()
    {
        // What the lists should show must be in the backend before this point; later additions
        // need a reload. The returned reference is good until the next open() or TearDown(), which
        // drop this controller.
        controller = std::make_unique<TrashController>(served->screen);
        controller->setDialogs(dialogs);
        controller->attach(served->container);
        EXPECT_TRUE(spinUntil([&] {
            return controller->lectureBody() != TrashBody::loading && controller->chatBody() != TrashBody::loading;
        }));
        return *controller;
    }
    void settleCalls(int count)
    {
        // A call is noted before its request is awaited, so reaching the count does not mean the
        // request has ended. The second spin has a condition that is never met and serves as a
        // fixed 200 ms pause, in which an answer, a message or one call too many can still turn
        // up.
        EXPECT_TRUE(spinUntil([&] { return actions->calls.size() >= count; }));
        spinUntil([] { return false; }, 200ms);
    }
    QString rowData(const QAbstractItemModel &model, int row, int role) const
    {
        return model.data(model.index(row, 0), role).toString();
    }

    std::unique_ptr<ServedContainer> served;
    ScriptedScreenDialogs *dialogs = nullptr;
    std::unique_ptr<TrashController> controller;
    QStringList shown;
};

TEST_F(TrashControllerTest, ListsBothTabsWithTheirDaysAndStartsOnLectures)
{
    // Lectures have 30 days: 60 h is 2.5 days, which leaves 27.5 and shows 27; 636 h is 26.5 days,
    // which leaves 3.5 and shows 3, few enough to be urgent.
    trashLecture("L1", "세포 분열", 60h);
    trashLecture("L2", "광합성", 636h);
    trashChat("", { "세포 분열" }, 1);
    trashChat("통합 질문", {}, 20, "unified");

    TrashController &trash = open();
    EXPECT_EQ(trash.tab(), TrashTab::lectures);
    ASSERT_EQ(trash.lectureBody(), TrashBody::list);
    const TrashLectureModel &lectures = trash.lectureModel();
    ASSERT_EQ(lectures.rowCount(), 2);
    EXPECT_EQ(rowData(lectures, 0, TrashLectureModel::TitleRole), QStringLiteral("세포 분열"));
    EXPECT_EQ(rowData(lectures, 0, TrashLectureModel::DaysTextRole), QStringLiteral("27일 후 삭제"));
    EXPECT_EQ(rowData(lectures, 1, TrashLectureModel::DaysTextRole), QStringLiteral("3일 후 삭제"));
    EXPECT_TRUE(lectures.data(lectures.index(1), TrashLectureModel::UrgentRole).toBool());

    ASSERT_EQ(trash.chatBody(), TrashBody::list);
    const TrashChatModel &chats = trash.chatModel();
    ASSERT_EQ(chats.rowCount(), 2);
    // Texts are gathered over the rows and looked up by content, so the test does not fix the
    // order of the chats.
    QStringList titles;
    QStringList days;
    for (int row = 0; row < chats.rowCount(); ++row) {
        titles << rowData(chats, row, TrashChatModel::ShownTitleRole);
        days << rowData(chats, row, TrashChatModel::DaysTextRole);
    }
    EXPECT_TRUE(titles.contains(QStringLiteral("제목 없는 채팅")));
    EXPECT_TRUE(days.contains(QStringLiteral("1일 후 삭제")));
    EXPECT_TRUE(days.contains(QStringLiteral("20일 후 삭제")));
}

TEST_F(TrashControllerTest, EmptyListsAndAFailedLoadSayWhatTheyAreAndARetryLoadsAgain)
{
    // A refusal the client does not retry, so the failure shows at once.
    server->library.failNext("GET", "/api/v1/tasks/archived", 400);
    TrashController &trash = open();
    EXPECT_EQ(trash.lectureBody(), TrashBody::failed);
    EXPECT_EQ(trash.chatBody(), TrashBody::empty);

    trashLecture("L1", "세포 분열", 60h);
    trash.reloadLectures();
    EXPECT_TRUE(spinUntil([&] { return trash.lectureBody() == TrashBody::list; }));
}

TEST_F(TrashControllerTest, RestoringAsksWithTheQuotedTitleAndADismissedQuestionSendsNothing)
{
    trashLecture("L1", "세포 분열", 60h);
    const QString untitled = QString::fromStdString(trashChat("", {}, 5));
    TrashController &trash = open();

    // The first question is declined and the second accepted. The exact comparison of `calls`
    // below then proves that the declined lecture restore never reached the actions.
    dialogs->confirmNext(false);
    trash.restoreLecture(QStringLiteral("L1"));
    dialogs->confirmNext(true);
    trash.restoreChat(untitled);
    settleCalls(1);

    ASSERT_EQ(dialogs->asked().size(), 2);
    EXPECT_EQ(dialogs->asked()[0].kind, Kind::confirm);
    EXPECT_EQ(dialogs->asked()[0].title, QStringLiteral("강의 복원"));
    EXPECT_EQ(dialogs->asked()[0].body, QStringLiteral("\"세포 분열\" 강의를 복원할까요?"));
    EXPECT_EQ(dialogs->asked()[0].confirmLabel, QStringLiteral("복원하기"));
    // The row says "제목 없는 채팅", the question quotes the empty title.
    EXPECT_EQ(dialogs->asked()[1].title, QStringLiteral("채팅 복원"));
    EXPECT_EQ(dialogs->asked()[1].body, QStringLiteral("\"\" 채팅을 복원할까요?"));
    EXPECT_EQ(actions->calls, QStringList { QStringLiteral("restore chat ") + untitled });
    EXPECT_TRUE(spinUntil([&] { return trash.chatBody() == TrashBody::empty; })) << "the restored chat leaves";
    EXPECT_TRUE(shown.isEmpty()) << "success says nothing";
}

TEST_F(TrashControllerTest, EachFailedActionTellsItsOwnMessage)
{
    trashLecture("L1", "세포 분열", 60h);
    const QString chat = QString::fromStdString(trashChat("복습", {}, 5));
    TrashController &trash = open();
    const QString purgeRoute = "/api/v1/chat/conversations/:conversationId/purge";

    // One lecture and one chat serve the four cases, because a refused action leaves its row in
    // the trash. The last two differ in the reply body alone: with a `message` the server's words
    // are shown, without one a text of the app's own.
    const struct
    {
        const char *what;
        std::function<void()> failWith;
        std::function<void()> act;
        const char *message;
    } cases[] = {
        { "a restore the server refused",
            [&] { server->library.failNext("PATCH", "/api/v1/tasks/:taskId/restore", 500, 4); },
            [&] { trash.restoreLecture(QStringLiteral("L1")); }, "복원에 실패했어요. 잠시 후 다시 시도해주세요." },
        { "a lecture purge the server refused",
            [&] { server->library.failNext("DELETE", "/api/v1/tasks/:taskId/purge", 500, 4); },
            [&] { trash.deleteLecture(QStringLiteral("L1")); }, "삭제에 실패했어요. 잠시 후 다시 시도해주세요." },
        { "a chat purge refused while an answer is written, with the server's words",
            [&] {
                server->backend.on("DELETE", purgeRoute.toStdString(),
                    fakebackend::Reply::json(409,
                        R"({"error":"CHAT_GENERATION_IN_PROGRESS","message":"답변을 쓰는 중이라 아직 지울 수 없어요."})"));
            },
            [&] { trash.purgeChat(chat); }, "답변을 쓰는 중이라 아직 지울 수 없어요." },
        { "the same refusal without words",
            [&] {
                server->backend.on("DELETE", purgeRoute.toStdString(),
                    fakebackend::Reply::json(409, R"({"error":"CHAT_GENERATION_IN_PROGRESS"})"));
            },
            [&] { trash.purgeChat(chat); }, "채팅 답변을 만드는 중이에요. 답변이 끝나면 영구 삭제해 주세요." },
    };
    // `actions->calls` is not emptied between cases, so the count to wait for grows by one each
    // time; `shown` is emptied and must then hold exactly one message.
    int calls = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        shown.clear();
        c.failWith();
        dialogs->confirmNext(true);
        c.act();
        settleCalls(++calls);
        EXPECT_TRUE(spinUntil([&] { return !shown.isEmpty(); }));
        EXPECT_EQ(shown, QStringList { QString::fromUtf8(c.message) });
        host()->hideCurrent();
    }
    // Index 1 is the second case, the lecture purge, since each case asks one question.
    EXPECT_EQ(dialogs->asked()[1].kind, Kind::danger);
    EXPECT_EQ(dialogs->asked()[1].title, QStringLiteral("영구 삭제"));
    EXPECT_EQ(dialogs->asked()[1].body, QStringLiteral("이 작업은 되돌릴 수 없어요. 정말 삭제할까요?"));
    EXPECT_EQ(dialogs->asked()[1].confirmLabel, QStringLiteral("삭제"));
}

} // namespace
} // namespace tavoni::test

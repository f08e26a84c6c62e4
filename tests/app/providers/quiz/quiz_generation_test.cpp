/*
 * Checks generating a quiz set from start to end: a placeholder with the status "generating" is
 * published at once, then either replaced by a stored set or removed with a message. Failures are
 * arranged through the fake server's routes, and each must leave its own text, except the cap on
 * sets, which leaves a notice in place of an error. Two tests hold the server's answer back with a
 * promise, so that the clock can move or the account can sign out in between. The last test
 * examines the recognition of the cap on its own, without a server.
 */
#include "app/providers/quiz/quiz_generation_failure.h"
#include "platform/http/request_failure.h"
#include "tests/app/providers/quiz/quiz_notifier_fixture.h"

#include <atomic>
#include <future>

namespace tavoni {
namespace {

using fakebackend::QuizGeneration;
using fakebackend::Reply;
using test::await;
using test::spinUntil;

const QString generalFailure = QStringLiteral("퀴즈를 만들지 못했어요. 잠시 후 다시 시도해주세요.");

class QuizGenerationTest : public test::QuizNotifierTest
{
protected:
    /// Starts a generation without waiting for it; `done` is set when it ended.
    void startCreating(qint64 count, const QString &lectureId, const QString &type, bool *done = nullptr)
    {
        // Values are passed as parameters because the lambda may be gone when the coroutine
        // resumes. The flag may be null; otherwise it has to outlive the generation.
        async::spawn(
            [](QuizNotifier &quiz, qint64 count, QString lectureId, QString type, bool *done) -> QCoro::Task<void> {
                QCoro::Task<void> creating = quiz.createSession(count, lectureId, type);
                co_await std::move(creating);
                if (done)
                    *done = true;
            }(quiz(), count, lectureId, type, done),
            QStringLiteral("[test] "));
    }

    /// The generation route waits until the returned promise is kept; `arrived` tells it was asked.
    std::promise<void> gateGeneration(std::atomic<bool> &arrived, Reply reply)
    {
        // The handler holds a shared future of this promise, so the caller has to keep the
        // returned promise until it wants the answer sent. The flag is captured by reference and
        // must live as long as the route can be asked.
        std::promise<void> release;
        server.backend.on("POST", "/api/v1/questions",
            [&arrived, reply, released = release.get_future().share()](const fakebackend::RecordedRequest &) {
                arrived = true;
                released.wait();
                return reply;
            });
        return release;
    }

    QList<QuizSession> generating(const QString &lectureId)
    {
        QList<QuizSession> sets;
        for (const QuizSession &set : setsOf(lectureId)) {
            if (set.status == QLatin1String("generating"))
                sets.append(set);
        }
        return sets;
    }
};

TEST_F(QuizGenerationTest, TwoGenerationsOfOneTypeBesideAReadySetAreTitledTwoAndThreeAndStoredUnderTheirOwnIds)
{
    const std::function<void()> stop = opened(lecture);
    bool firstDone = false;
    bool secondDone = false;
    // Both start in the same millisecond of the hand-moved clock.
    startCreating(10, lecture, QStringLiteral("ox"), &firstDone);
    startCreating(10, lecture, QStringLiteral("ox"), &secondDone);

    // Read without running events in between, so the placeholders must be published before the
    // generation first waits for anything.
    const QList<QuizSession> placeholders = generating(lecture);
    ASSERT_EQ(placeholders.size(), 2);
    // The lecture already has a ready OX set, so numbering goes on at 2. The second generation
    // counts the first one's placeholder too and gets 3.
    EXPECT_EQ(placeholders.at(0).title, QStringLiteral("OX 퀴즈 #2"));
    EXPECT_EQ(placeholders.at(1).title, QStringLiteral("OX 퀴즈 #3"));
    // The clock does not move between the two starts, so the time alone cannot tell the ids apart.
    EXPECT_NE(placeholders.at(0).id, placeholders.at(1).id);
    EXPECT_TRUE(placeholders.at(0).id.startsWith(QStringLiteral("quiz_")));

    ASSERT_TRUE(spinUntil([&] { return firstDone && secondDone; }));
    // The three sets already there and the two new ones make five; a placeholder left beside its
    // finished set would break the count.
    ASSERT_TRUE(spinUntil([&] { return generating(lecture).isEmpty() && setsOf(lecture).size() == 5; }));
    QStringList stored;
    for (const QuizSession &set : repository.copy().getSessions(lecture)) {
        // The prefix picks out the sets made here, which keep the id given on the device.
        if (set.id.startsWith(QStringLiteral("quiz_")))
            stored.append(set.title + u' ' + QString::number(set.items.size()) + u' ' + set.status);
    }
    // Both were made in the same millisecond: the order they were stored in is the order they came back in.
    stored.sort();
    EXPECT_EQ(stored, (QStringList { QStringLiteral("OX 퀴즈 #2 10 ready"), QStringLiteral("OX 퀴즈 #3 10 ready") }));
    EXPECT_FALSE(state().lastError.has_value());
}

TEST_F(QuizGenerationTest, AnAnswerWithoutOneReadableQuestionGivesTheQuestionMessageAndStoresNothing)
{
    const std::function<void()> stop = opened(lecture);
    // The answer is a 200 with a list of two entries, but a number and a string are not questions,
    // so it counts as having none.
    server.backend.on("POST", "/api/v1/questions", Reply::json(200, R"({"session_id":"qs_99","questions":[7,"x"]})"));

    await(quiz().createSession(10, lecture, QStringLiteral("ox")));

    EXPECT_EQ(state().lastError, quizNoQuestionsText);
    EXPECT_TRUE(generating(lecture).isEmpty());
    // Three is the count before the call, in the state and in the repository alike: the
    // placeholder is gone and no empty set was stored.
    EXPECT_EQ(setsOf(lecture).size(), 3);
    EXPECT_EQ(repository.copy().getSessions(lecture).size(), 3);
}

TEST_F(QuizGenerationTest, EachFailureLeavesItsOwnTextAndTheCapOnlyItsNotice)
{
    struct Case
    {
        const char *name;
        std::function<void()> arrange;
        QString lectureId;
        std::optional<QString> message;
        bool needsConsent = false;
        bool capNotice = false;
    };
    const QString l404 = QStringLiteral("L404");
    const std::vector<Case> cases {
        { "consent", [&] { routes.setGeneration(QuizGeneration::ConsentRequired); }, lecture,
            QStringLiteral("AI 처리 동의가 필요해요"), true },
        { "no such lecture", [] {}, l404, QStringLiteral("강의 정리가 완료된 후 퀴즈를 만들 수 있어요.") },
        { "not ready", [&] { routes.setGeneration(QuizGeneration::NotReady); }, lecture,
            QStringLiteral("강의 정리가 끝나면 퀴즈를 만들 수 있어요. 잠시 후 다시 시도해 주세요.") },
        { "too many", [&] { routes.setGeneration(QuizGeneration::RateLimited); }, lecture,
            QStringLiteral("요청이 많아 잠시 제한됐어요. 1~2분 후 다시 시도해 주세요.") },
        { "server fault", [&] { routes.setGeneration(QuizGeneration::ServerError); }, lecture,
            QStringLiteral("서버에 일시적인 문제가 생겼어요. 잠시 후 다시 시도해 주세요.") },
        { "cap", [&] { routes.setSetCap(1); }, lecture, std::nullopt, false, true },
        // Last: it puts a route of its own over the fake's.
        { "unreadable answer", [&] { server.backend.on("POST", "/api/v1/questions", Reply::malformedJson()); }, lecture,
            generalFailure },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The rebuild drops the message or notice of the case before, and the two calls after it
        // undo its server settings. The case's own arrangement has to follow them, or it would be
        // undone as well.
        quiz().rebuild();
        routes.setGeneration(QuizGeneration::Generate);
        routes.setSetCap(0);
        c.arrange();

        await(quiz().createSession(10, c.lectureId, QStringLiteral("multiple")));

        EXPECT_EQ(state().lastError, c.message);
        EXPECT_EQ(state().lastErrorNeedsAiConsent, c.needsConsent);
        EXPECT_EQ(state().capNoticeLectureId, c.capNotice ? std::optional(lecture) : std::nullopt);
        // The lecture is neither followed nor loaded in this test, so a set found here could only
        // be a leftover placeholder.
        EXPECT_TRUE(setsOf(c.lectureId).isEmpty());
    }
}

TEST_F(QuizGenerationTest, AGenerationThatOutlivesTheAnswersWaitGivesTheGeneralText)
{
    std::atomic<bool> arrived = false;
    std::promise<void> release = gateGeneration(arrived, Reply::json(200, R"({"questions":[]})"));
    bool done = false;
    startCreating(10, lecture, QStringLiteral("ox"), &done);
    // Waits for a timer as well as for the request: a timer set after the clock jumped would count
    // from the later time and not fall due.
    ASSERT_TRUE(spinUntil([&] { return arrived.load() && time.timers.nextDueIn().has_value(); }));

    time.advance(std::chrono::seconds(130));
    ASSERT_TRUE(spinUntil([&] { return done; }));
    // Released after the generation has ended, so the answer cannot be what ended it. The handler
    // stays blocked until this point.
    release.set_value();

    EXPECT_EQ(state().lastError, generalFailure);
    EXPECT_TRUE(generating(lecture).isEmpty());
}

TEST_F(QuizGenerationTest, AGenerationEndingAfterSignOutChangesNothing)
{
    const std::function<void()> stop = opened(lecture);
    std::atomic<bool> arrived = false;
    std::promise<void> release = gateGeneration(arrived,
        Reply::json(
            200, R"({"session_id":"qs_99","questions":[{"id":1,"item_no":1,"question":"핵은 있다.","answer":"O"}]})"));
    bool done = false;
    startCreating(10, lecture, QStringLiteral("ox"), &done);
    ASSERT_TRUE(spinUntil([&] { return arrived.load(); }));
    // Taken while the answer is still pending, so the placeholder is part of the snapshot and is
    // expected to stay as it is.
    const QuizState before = state();

    // The account goes before the answer is released, so the finished questions arrive when nobody
    // is signed in. The generation must still come to its end, but without publishing or storing.
    boundary.openBoundary();
    boundary.setAccountId(std::nullopt);
    release.set_value();
    ASSERT_TRUE(spinUntil([&] { return done; }));
    test::drainEvents();

    EXPECT_EQ(state(), before);
    EXPECT_EQ(repository.copy().getSessions(lecture).size(), 3);
}

TEST_F(QuizGenerationTest, TheCapIsOnlyA409WhoseBodyNamesIt)
{
    // Wraps a response in an exception pointer, the form in which the function under test takes a
    // failure.
    const auto failure = [](int status, QVariant body) {
        return std::make_exception_ptr(http::RequestFailure(http::RequestFailure::Kind::BadResponse,
            QStringLiteral("status"), http::Response { status, std::move(body), {} }));
    };
    const QVariantMap cap { { QStringLiteral("error"), QStringLiteral("QUIZ_CAP_REACHED") } };
    // Both the 409 status and a map whose "error" holds the code are needed. The lines below each
    // spoil one part: another status, the code in a list, another code, no response at all, and an
    // exception of a different type.
    EXPECT_TRUE(isQuizCapReached(failure(409, cap)));
    EXPECT_FALSE(isQuizCapReached(failure(403, cap)));
    EXPECT_FALSE(isQuizCapReached(failure(409, QVariantList { QStringLiteral("QUIZ_CAP_REACHED") })));
    EXPECT_FALSE(isQuizCapReached(failure(409, QVariantMap { { QStringLiteral("error"), QStringLiteral("OTHER") } })));
    EXPECT_FALSE(isQuizCapReached(std::make_exception_ptr(
        http::RequestFailure(http::RequestFailure::Kind::ConnectionError, QStringLiteral("down")))));
    EXPECT_FALSE(isQuizCapReached(std::make_exception_ptr(std::runtime_error("database"))));
}

} // namespace
} // namespace tavoni

/*
 * Runs the study calls of ApiService against a fake backend and checks both directions: the path
 * and body each write puts on the wire, and the lists and values the reads hand back. Calls return
 * coroutine tasks, which `await` runs to their end before the recorded requests are looked at.
 * Where a test needs realistic data it builds a QuizServer, whose routes hold state, so a write
 * can be seen again in a later read. A route set with `backend.on` during a test takes the place
 * of the seeded one for that path.
 */
#include "app/core/format_error.h"
#include "app/services/api/api_service.h"
#include "platform/async/scaled_timers.h"

#include "tests/app/services/library/signed_in_library.h"
#include "tests/fakebackend/fake_quiz_routes.h"
#include "tests/support/event_loop.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <chrono>
#include <functional>

namespace tavoni {
namespace {

using namespace std::chrono_literals;
using fakebackend::Reply;
using test::await;

/// The signed-in library with the quiz routes over it and the quiz fixtures of the demo user.
struct QuizServer
{
    test::SignedInLibrary lib;
    fakebackend::FakeQuizRoutes quizzes { lib.backend, lib.service, lib.library };
    // Initialised last because seeding needs the routes above it, and those need `lib`. The tests
    // spell the seeded id out as "L1" in paths and bodies, so a different id from the seeding
    // breaks them.
    const QString lectureId = QString::fromStdString(quizzes.seedQuizFixtures(lib.user));
};

// Gives the message of a FormatError, or a fixed text when the task succeeds, so that a missing
// failure shows up as a readable mismatch in the caller's comparison. Exceptions of other types
// pass through to the test.
QString formatFailureOf(QCoro::Task<QJsonArray> task)
{
    try {
        await(std::move(task));
    } catch (const FormatError &failure) {
        return failure.message();
    }
    return QStringLiteral("no format failure");
}

TEST(ApiServiceStudyWrites, SendNowWithoutBodyWhenTheEditHasNone)
{
    test::SignedInLibrary lib;
    lib.backend.on("DELETE", "/api/v1/lectures/:lectureId/wrong-notes/:sessionId/:index", Reply::json(200, "{}"));
    lib.backend.on("POST", "/api/v1/wrong-notes", Reply::json(201, R"({"id":"w1"})"));
    lib.backend.on("POST", "/api/v1/quizzes/:sessionId/attempts", Reply::json(200, R"({"correct":true})"));

    // The arguments come as lecture, index, session, but the path puts the session before the
    // index: "L1", 3, "Q9" becomes /L1/wrong-notes/Q9/3.
    await(lib.api->deleteWrongNote(QStringLiteral("L1"), 3, QStringLiteral("Q9")));
    await(lib.api->postWrongNote(QStringLiteral("L1"), 3, QJsonObject { { QStringLiteral("q"), 1 } },
        QStringLiteral("Q9"), QStringLiteral("답")));
    await(lib.api->submitQuizAttempt(true, 2, QStringLiteral("Q9"), QStringLiteral("B")));

    const auto deletes = lib.backend.requestsTo("DELETE", "/api/v1/lectures/L1/wrong-notes/Q9/3");
    ASSERT_EQ(deletes.size(), 1u);
    EXPECT_EQ(deletes[0].body, "");
    const auto creates = lib.backend.requestsTo("POST", "/api/v1/wrong-notes");
    ASSERT_EQ(creates.size(), 1u);
    // Parsed and compared by field, so neither the key order nor further keys are fixed here; the
    // attempt body below is compared as text, which fixes both.
    const QJsonObject created = QJsonDocument::fromJson(QByteArray::fromStdString(creates[0].body)).object();
    EXPECT_EQ(created.value(QStringLiteral("lecture_id")).toString(), QStringLiteral("L1"));
    EXPECT_EQ(created.value(QStringLiteral("question_index")).toInt(), 3);
    EXPECT_TRUE(created.value(QStringLiteral("question_json")).isObject());
    const auto attempts = lib.backend.requestsTo("POST", "/api/v1/quizzes/Q9/attempts");
    ASSERT_EQ(attempts.size(), 1u);
    EXPECT_EQ(attempts[0].body, R"({"is_correct":true,"item_no":2,"user_answer":"B"})");
}

TEST(ApiServiceStudyReads, EachReadAnswersItsListAsSentAndFailsWithoutIt)
{
    QuizServer server;
    ApiService &api = *server.lib.api;
    struct Case
    {
        const char *path;
        const char *key;
        std::function<QCoro::Task<QJsonArray>(QString)> read;
        qsizetype items;
    };
    const Case cases[] = {
        { "/api/v1/lectures/L1/quizzes", "sessions", [&](QString id) { return api.getQuizSessions(id); }, 4 },
        { "/api/v1/lectures/L1/wrong-notes", "wrong_notes", [&](QString id) { return api.getWrongNotes(id); }, 2 },
        { "/api/v1/lectures/L1/self-check/attempts", "attempts",
            [&](QString id) { return api.getSelfCheckAttempts(id); }, 2 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        const QJsonArray list = await(c.read(server.lectureId));
        // Has to stop the test on a mismatch, since an empty list would make the `at(0)` below
        // read out of range.
        ASSERT_EQ(list.size(), c.items);
        // Unreadable items come through too: leaving them out is the readers' part, which counts them.
        EXPECT_TRUE(list.at(0).isObject());

        // The answer is valid JSON with status 200 and only lacks the expected key, so the failure
        // must come from the missing list. Its message ends with that key, for example "sessions".
        server.lib.backend.on("GET", c.path, Reply::json(200, R"({"other":[]})"));
        EXPECT_EQ(formatFailureOf(c.read(server.lectureId)),
            QStringLiteral("응답의 필수 목록을 읽을 수 없습니다: ") + QLatin1String(c.key));
    }
}

TEST(ApiServiceStudyReads, AnswersRecordedThroughTheWritesComeBackInTheReads)
{
    QuizServer server;
    ApiService &api = *server.lib.api;
    // Item numbers start at 1 while the JSON array starts at 0: the answer to item 2 is looked up
    // below as `items[1]` of the first set.
    await(api.submitQuizAttempt(false, 2, QStringLiteral("qs_81"), QStringLiteral("1")));
    await(api.postWrongNote(server.lectureId, 1, QJsonObject { { QStringLiteral("id"), 12 } }, QStringLiteral("qs_82"),
        QStringLiteral("2")));
    // The fixtures hold two wrong notes. One added and one removed leaves two again, so the count
    // alone proves little; the session id of the last note shows that the new one is there.
    await(api.deleteWrongNote(server.lectureId, 1, QStringLiteral("qs_81")));

    const QJsonArray sets = await(api.getQuizSessions(server.lectureId));
    const QJsonObject answered = sets.at(0)[QStringLiteral("items")][1][QStringLiteral("attempt")].toObject();
    EXPECT_EQ(
        answered, (QJsonObject { { QStringLiteral("is_correct"), false }, { QStringLiteral("user_answer"), "1" } }));
    const QJsonArray notes = await(api.getWrongNotes(server.lectureId));
    ASSERT_EQ(notes.size(), 2);
    EXPECT_EQ(notes.at(1)[QStringLiteral("quiz_session_id")].toString(), QStringLiteral("qs_82"));
}

TEST(ApiServiceStudyGeneration, SendsTheMediumRequestAndOutwaitsTheUsualThirtySeconds)
{
    QuizServer server;
    // 50 times faster: the usual 30 s of silence are 600 ms, the generation's 130 s 2.6 s.
    async::ScaledTime time { 50.0 };
    Reply slow = Reply::json(200, R"({"session_id":"qs_9","questions":[{"id":1}],"extra":true})");
    // At 50 times the speed 800 ms stand for 40 s: past the usual 600 ms, well under the 2.6 s
    // allowed here. With the ordinary time-out this call would fail.
    slow.delay = 800ms;
    server.lib.backend.on("POST", "/api/v1/questions", slow);

    const GeneratedQuestions made
        = await(server.lib.api->generateQuestions(12, server.lectureId, QStringLiteral("ox")));
    EXPECT_EQ(made.sessionId, QStringLiteral("qs_9"));
    EXPECT_EQ(made.questions.size(), 1);
    // The caller passes only count, lecture and type; the difficulty is added by generateQuestions
    // itself.
    EXPECT_EQ(server.lib.backend.requestsTo("POST", "/api/v1/questions").at(0).body,
        R"({"lecture_id":"L1","question_type":"ox","difficulty":"medium","count":12})");
}

TEST(ApiServiceStudyGeneration, AnAnswerWithoutIdOrListGivesNoneAndNothing)
{
    // Wrong types count as absent rather than being converted: the number 7 does not become the id
    // "7", and the text "[]" is not parsed into a list.
    EXPECT_EQ(GeneratedQuestions::fromReply({ { QStringLiteral("session_id"), 7 } }).sessionId, std::nullopt);
    EXPECT_TRUE(
        GeneratedQuestions::fromReply({ { QStringLiteral("questions"), QStringLiteral("[]") } }).questions.isEmpty());
}

} // namespace
} // namespace tavoni

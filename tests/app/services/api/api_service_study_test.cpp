#include "app/services/api/api_service.h"

#include "tests/app/services/library/signed_in_library.h"
#include "tests/support/event_loop.h"

#include <gtest/gtest.h>

#include <QJsonDocument>

namespace tavoni {
namespace {

using fakebackend::Reply;
using test::await;

TEST(ApiServiceStudyWrites, SendNowWithoutBodyWhenTheEditHasNone)
{
    test::SignedInLibrary lib;
    lib.backend.on("DELETE", "/api/v1/lectures/:lectureId/wrong-notes/:sessionId/:index", Reply::json(200, "{}"));
    lib.backend.on("POST", "/api/v1/wrong-notes", Reply::json(201, R"({"id":"w1"})"));
    lib.backend.on("POST", "/api/v1/quizzes/:sessionId/attempts", Reply::json(200, R"({"correct":true})"));

    await(lib.api->deleteWrongNote(QStringLiteral("L1"), 3, QStringLiteral("Q9")));
    await(lib.api->postWrongNote(QStringLiteral("L1"), 3, QJsonObject { { QStringLiteral("q"), 1 } },
        QStringLiteral("Q9"), QStringLiteral("답")));
    await(lib.api->submitQuizAttempt(true, 2, QStringLiteral("Q9"), QStringLiteral("B")));

    const auto deletes = lib.backend.requestsTo("DELETE", "/api/v1/lectures/L1/wrong-notes/Q9/3");
    ASSERT_EQ(deletes.size(), 1u);
    EXPECT_EQ(deletes[0].body, "");
    const auto creates = lib.backend.requestsTo("POST", "/api/v1/wrong-notes");
    ASSERT_EQ(creates.size(), 1u);
    const QJsonObject created = QJsonDocument::fromJson(QByteArray::fromStdString(creates[0].body)).object();
    EXPECT_EQ(created.value(QStringLiteral("lecture_id")).toString(), QStringLiteral("L1"));
    EXPECT_EQ(created.value(QStringLiteral("question_index")).toInt(), 3);
    EXPECT_TRUE(created.value(QStringLiteral("question_json")).isObject());
    const auto attempts = lib.backend.requestsTo("POST", "/api/v1/quizzes/Q9/attempts");
    ASSERT_EQ(attempts.size(), 1u);
    EXPECT_EQ(attempts[0].body, R"({"is_correct":true,"item_no":2,"user_answer":"B"})");
}

} // namespace
} // namespace tavoni

/*
 * Checks the functions that turn edits to wrong notes, quiz and self-check attempts and study
 * checks into a method, path and JSON body, and the readers that take ids back out of such paths.
 * Nothing is sent: requests are compared as plain values. Builders percent-encode each id into a
 * single path segment, and readers must undo exactly that and refuse any other path. Builder and
 * reader therefore have to change together, or the round-trip test fails.
 */
#include "app/services/api/api_edit_request.h"

#include "platform/time/iso8601.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QRegularExpression>

namespace tavoni {
namespace {

TEST(ApiEditRequest, BuildersGiveMethodPathAndBody)
{
    const ApiEditRequest create = wrongNoteCreateRequest(QStringLiteral("L1"), 3,
        QJsonObject { { QStringLiteral("q"), 1 } }, QStringLiteral("Q9"), QStringLiteral("답"));
    EXPECT_EQ(create.method, QStringLiteral("POST"));
    EXPECT_EQ(create.path, QStringLiteral("/api/v1/wrong-notes"));
    EXPECT_EQ(create.body,
        (QJsonObject { { QStringLiteral("lecture_id"), QStringLiteral("L1") },
            { QStringLiteral("quiz_session_id"), QStringLiteral("Q9") }, { QStringLiteral("question_index"), 3 },
            { QStringLiteral("question_json"), QJsonObject { { QStringLiteral("q"), 1 } } },
            { QStringLiteral("user_answer"), QStringLiteral("답") } }));

    // The path puts the session before the index, the reverse of the argument order. Session,
    // lecture and index all travel in the path, so the body stays empty.
    const ApiEditRequest remove = wrongNoteDeleteRequest(QStringLiteral("L1"), 3, QStringLiteral("Q9"));
    EXPECT_EQ(remove,
        (ApiEditRequest { QStringLiteral("DELETE"), QStringLiteral("/api/v1/lectures/L1/wrong-notes/Q9/3"), {} }));

    EXPECT_EQ(quizAttemptRequest(true, 2, QStringLiteral("Q9"), QStringLiteral("B")),
        (ApiEditRequest { QStringLiteral("POST"), QStringLiteral("/api/v1/quizzes/Q9/attempts"),
            QJsonObject { { QStringLiteral("item_no"), 2 }, { QStringLiteral("user_answer"), QStringLiteral("B") },
                { QStringLiteral("is_correct"), true } } }));
    EXPECT_EQ(selfCheckAttemptRequest(QStringLiteral("k1"), false, QStringLiteral("L1"), QStringLiteral("모름")),
        (ApiEditRequest { QStringLiteral("PUT"), QStringLiteral("/api/v1/lectures/L1/self-check/attempts/k1"),
            QJsonObject { { QStringLiteral("is_correct"), false },
                { QStringLiteral("user_answer"), QStringLiteral("모름") } } }));
}

TEST(ApiEditRequest, StudyCheckSaveCarriesBaseAndFirstSaveIdOnlyWhenGiven)
{
    // An absent optional leaves its key out instead of writing null, which comparing the whole
    // body proves. The indices keep the order given, so { 2, 0 } is not sorted.
    const ApiEditRequest bare = studyCheckPutRequest(QStringLiteral("L1"), { 2, 0 }, std::nullopt, std::nullopt);
    EXPECT_EQ(bare.method, QStringLiteral("PUT"));
    EXPECT_EQ(bare.path, QStringLiteral("/api/v1/lectures/L1/study-check"));
    EXPECT_EQ(bare.body, (QJsonObject { { QStringLiteral("checked_indices"), QJsonArray { 2, 0 } } }));

    // The base time is written in UTC with three millisecond digits: 09:00 at +09:00 becomes
    // 00:00:00.000Z on the same day.
    const time::Instant base = *time::parseIso(u"2026-03-01T09:00:00+09:00");
    const ApiEditRequest full
        = studyCheckPutRequest(QStringLiteral("L1"), {}, base, QStringLiteral("7d0c2d44-1111-4a22-9333-444455556666"));
    EXPECT_EQ(
        full.body.value(QStringLiteral("base_updated_at")).toString(), QStringLiteral("2026-03-01T00:00:00.000Z"));
    EXPECT_EQ(full.body.value(QStringLiteral("first_save_id")).toString(),
        QStringLiteral("7d0c2d44-1111-4a22-9333-444455556666"));
    EXPECT_EQ(studyCheckQueueMergeKey(QStringLiteral("L1")), QStringLiteral("study-check:L1"));
}

TEST(ApiEditRequest, IdsStayOneSegmentAndEmptyIdsAreRefused)
{
    // An unencoded slash would add a path level and an unencoded question mark would start the
    // query, so they become %2F and %3F.
    EXPECT_EQ(studyCheckPath(QStringLiteral("a/b?c")), QStringLiteral("/api/v1/lectures/a%2Fb%3Fc/study-check"));
    EXPECT_THROW(studyCheckPath(QString()), std::invalid_argument);
    // Two dots need no percent-encoding, yet as a segment they mean the parent level when a URL is
    // resolved, so this id is refused like an empty one.
    EXPECT_THROW(quizAttemptPath(QStringLiteral("..")), std::invalid_argument);
}

TEST(ApiEditRequest, PathReadersRoundTripTheBuilders)
{
    // These ids hold a slash, a space, non-ASCII text and a bare percent sign. The last one comes
    // back intact only if the percent sign itself is encoded and decoding happens once.
    for (const QString &id : { QStringLiteral("L1"), QStringLiteral("a/b c"), QStringLiteral("강의%") }) {
        SCOPED_TRACE(id.toStdString());
        EXPECT_EQ(lectureIdOfStudyCheckPath(studyCheckPath(id)), id);
        EXPECT_EQ(lectureIdOfSelfCheckAttemptPath(selfCheckAttemptRequest(QStringLiteral("k"), true, id, {}).path), id);
        EXPECT_EQ(quizSessionIdOfAttemptPath(quizAttemptPath(id)), id);
        EXPECT_EQ(parseWrongNoteDeletePath(wrongNoteDeletePath(id, 3, QStringLiteral("Q9"))),
            (WrongNoteDeleteTarget { id, 3, QStringLiteral("Q9") }));
    }
    // A literal path pins the format itself; the round trips above would still pass if builder and
    // reader drifted in the same way.
    EXPECT_EQ(parseWrongNoteDeletePath(QStringLiteral("/api/v1/lectures/L1/wrong-notes/Q9/3")),
        (WrongNoteDeleteTarget { QStringLiteral("L1"), 3, QStringLiteral("Q9") }));
}

TEST(ApiEditRequest, PathReadersRefuseWhatTheBuildersNeverMake)
{
    const QString lectures = QStringLiteral("/api/v1/lectures/L1");
    const struct
    {
        // Label for the failure trace, since several of the paths differ by a single character.
        const char *what;
        QString path;
    } cases[] = {
        { "trailing slash", lectures + QStringLiteral("/wrong-notes/Q9/3/") },
        { "index not all digits", lectures + QStringLiteral("/wrong-notes/Q9/3a") },
        { "index missing", lectures + QStringLiteral("/wrong-notes/Q9") },
        { "study check with trailing slash", lectures + QStringLiteral("/study-check/") },
        { "study check with a newline after it", lectures + QStringLiteral("/study-check\n") },
        { "self-check attempts without the check key", lectures + QStringLiteral("/self-check/attempts") },
        { "attempts of a quiz with an extra level", QStringLiteral("/api/v1/quizzes/Q9/x/attempts") },
        { "another version", QStringLiteral("/api/v2/lectures/L1/study-check") },
        { "a prefix before the path", QStringLiteral("/x/api/v1/lectures/L1/study-check") },
    };
    // Each path goes to all four readers, so a reader must refuse malformed paths of the other
    // kinds as well as its own. The newline case matters because a regular expression ending in $
    // also matches just before a final newline.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(parseWrongNoteDeletePath(c.path), std::nullopt);
        EXPECT_EQ(lectureIdOfStudyCheckPath(c.path), std::nullopt);
        EXPECT_EQ(lectureIdOfSelfCheckAttemptPath(c.path), std::nullopt);
        EXPECT_EQ(quizSessionIdOfAttemptPath(c.path), std::nullopt);
    }
}

TEST(ApiEditRequest, FirstSaveIdsAreFreshVersionFourUuids)
{
    const QString first = newStudyCheckFirstSaveId();
    const QString second = newStudyCheckFirstSaveId();
    EXPECT_NE(first, second);
    // The third group must start with the version digit 4 and the fourth with 8, 9, a or b, the
    // variant bits. The anchors also rule out upper case and the braces that QUuid adds by
    // default.
    static const QRegularExpression uuid(
        QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
    EXPECT_TRUE(uuid.match(first).hasMatch()) << first.toStdString();
    EXPECT_TRUE(uuid.match(second).hasMatch()) << second.toStdString();
}

} // namespace
} // namespace tavoni

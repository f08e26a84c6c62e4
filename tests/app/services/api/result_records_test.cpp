/*
 * Checks how the answer for one lecture becomes a LectureResult whose structured parts are held as
 * JSON text. Each literal passes through answer() into LectureResult::fromAnswer. The first test
 * covers stored forms and defaults, the second the wrong types that raise FormatError for the
 * answer as a whole.
 */
#include "app/core/format_error.h"
#include "app/services/api/result_records.h"
#include "platform/time/iso8601.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

#include <QJsonDocument>

namespace tavoni {
namespace {

// Text that is no object is reported, yet the test goes on with an empty object, which fromAnswer
// reads as all defaults.
QJsonObject answer(const char *text)
{
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray(text));
    EXPECT_TRUE(document.isObject()) << text;
    return document.object();
}

TEST(LectureResultTest, eachPartIsKeptInItsStoredFormAndAMissingPartTakesItsDefault)
{
    struct Case
    {
        const char *answer;
        // 2.0 counts as the whole number 2 and null gives 1, whereas 1.5 and "2" throw in the
        // second test.
        qint64 schemaVersion;
        QString script;
        QString sections;
        std::optional<QString> summary;
        // Text is kept as it came, while an array or object is written out as compact JSON. The
        // questions follow the same rule, so a bare 5 becomes the text 5.
        std::optional<QString> boxes;
        std::optional<QString> questions;
        std::optional<time::Instant> notesUpdatedAt;
    };
    // The same instant as the 12:00 at +09:00 in the third case, so the comparison shows that the
    // offset is applied.
    const std::optional<time::Instant> noon = time::parseIso(u"2026-03-01T03:00:00Z");
    const Case cases[] = {
        { "{}", 1, "{}", "{}", std::nullopt, std::nullopt, std::nullopt, std::nullopt },
        { R"({"schema_version":null,"transcripts":null,"sections":null,"notes":null,"notes_updated_at":null})", 1, "{}",
            "{}", std::nullopt, std::nullopt, std::nullopt, std::nullopt },
        { R"({"schema_version":2.0,"transcripts":{"segments":[{"text":"안녕"}]},"sections":{"tree":[]},)"
          R"("notes":{"summary_md":"요약","boxes_json":"[1]","suggested_questions":["왜?"]},)"
          R"("notes_updated_at":"2026-03-01T12:00:00+09:00"})",
            2, R"({"segments":[{"text":"안녕"}]})", R"({"tree":[]})", QStringLiteral("요약"), QStringLiteral("[1]"),
            QStringLiteral(R"(["왜?"])"), noon },
        { R"({"notes":{"summary_md":null,"boxes_json":[{"start":0}],"suggested_questions":5},)"
          R"("notes_updated_at":"어제"})",
            1, "{}", "{}", std::nullopt, QStringLiteral(R"([{"start":0}])"), QStringLiteral("5"), std::nullopt },
        { R"({"notes":{"boxes_json":{"a":true},"suggested_questions":"[]"},"notes_updated_at":7})", 1, "{}", "{}",
            std::nullopt, QStringLiteral(R"({"a":true})"), QStringLiteral("[]"), std::nullopt },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.answer);
        const LectureResult result = LectureResult::fromAnswer(answer(c.answer));
        EXPECT_EQ(result.schemaVersion, c.schemaVersion);
        EXPECT_EQ(result.scriptJson, c.script);
        EXPECT_EQ(result.sectionsJson, c.sections);
        EXPECT_EQ(result.detailedMd, std::nullopt);
        EXPECT_EQ(result.summaryMd, c.summary);
        EXPECT_EQ(result.boxesJson, c.boxes);
        EXPECT_EQ(result.suggestedQuestionsJson, c.questions);
        EXPECT_EQ(result.notesUpdatedAt, c.notesUpdatedAt);
        EXPECT_EQ(result.sectionsUpdatedAt, std::nullopt);
    }

    // Covers the two fields that the loop above expects to be absent in every case.
    const LectureResult stamped = LectureResult::fromAnswer(
        answer(R"({"notes":{"detailed_md":"# 노트"},"sections_updated_at":"2026-03-01T03:00:00Z"})"));
    EXPECT_EQ(stamped.detailedMd, QStringLiteral("# 노트"));
    EXPECT_EQ(stamped.sectionsUpdatedAt, noon);
}

TEST(LectureResultTest, aPartOfTheWrongTypeFailsTheWholeAnswer)
{
    // boxes_json, suggested_questions and the stamps have no entry here: the table above shows
    // that odd values there are stored as text or read as absent.
    for (const char *bad :
        { R"({"schema_version":1.5})", R"({"schema_version":"2"})", R"({"transcripts":[]})", R"({"sections":"트리"})",
            R"({"notes":"글"})", R"({"notes":{"detailed_md":5}})", R"({"notes":{"summary_md":["요약"]}})" }) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(LectureResult::fromAnswer(answer(bad)), FormatError);
    }
}

} // namespace
} // namespace tavoni

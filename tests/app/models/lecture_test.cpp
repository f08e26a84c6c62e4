/*
 * Checks how a server task record becomes a Lecture and what is then derived from one: length and
 * status texts and the actions a card allows. Records mostly come from task(), which completes a
 * JSON fragment, so a case lists only the fields it is about. lectureFromServerTask either returns
 * a Lecture with defaults filled in or throws ApiValidationException, whose message failureOf()
 * makes comparable. The derived rules are tested on lectures filled by hand, and the YouTube
 * records through their own fromJson.
 */
#include "app/core/api_response_validator.h"
#include "app/models/lecture_actions.h"
#include "app/models/lecture_from_server_task.h"
#include "app/models/lecture_status_copy.h"
#include "app/models/sample_lecture_id.h"
#include "app/models/youtube_records.h"
#include "platform/time/iso8601.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

#include <QJsonDocument>

#include <functional>

namespace {

using tavoni::ApiValidationException;
using tavoni::Lecture;
using tavoni::lectureFromServerTask;

// Parses the fragment and adds the two fields a record cannot do without. The text must be a JSON
// object: anything else turns into an empty map and leaves just the defaults.
QVariantMap task(const char *extraJson = "{}")
{
    QVariantMap record = QJsonDocument::fromJson(extraJson).toVariant().toMap();
    // value() returns the given id whenever the key exists, so a wrong one such as the number 7 is
    // kept for the rejection cases; "t-1" is used only when the key is missing.
    record.insert(QStringLiteral("id"), record.value(QStringLiteral("id"), QStringLiteral("t-1")));
    if (!record.contains(QStringLiteral("created_at")))
        record.insert(QStringLiteral("created_at"), QStringLiteral("2026-03-07T09:00:00Z"));
    return record;
}

// Runs the parser for its error alone. A record that parses yields "(parsed)", which matches none
// of the expected messages, so a rejection that fails to happen shows up in the comparison. Other
// exception types are not caught here.
QString failureOf(const QVariantMap &record)
{
    try {
        lectureFromServerTask(record);
    } catch (const ApiValidationException &e) {
        return e.message();
    }
    return QStringLiteral("(parsed)");
}

TEST(LectureFromServerTask, AMinimalRecordTakesEveryDefault)
{
    const Lecture lecture = lectureFromServerTask(task());
    // A default Lecture with three fields set, so the comparison also ties the parser's defaults
    // to those of the type itself.
    Lecture expected;
    expected.id = QStringLiteral("t-1");
    expected.title = QStringLiteral("제목 없음");
    expected.createdAt = *tavoni::time::parseIso(QStringLiteral("2026-03-07T09:00:00Z"));
    EXPECT_EQ(lecture, expected);
    EXPECT_EQ(lecture.status, QStringLiteral("unknown"));
    EXPECT_EQ(lecture.sourceType, QStringLiteral("upload"));
    // The minimal record has no list_gist. Adding that key, even as null, turns this on, as a case
    // below shows.
    EXPECT_FALSE(lecture.listFieldsKnown);
}

// A duration of 0 counts as not measured and gives way to an estimate from file_size: 31999 bytes
// give 1 second and 15999 give 0, as whole-number division by 16000 does. The upload share is
// received over total, 3 / 4 = 0.75, and 0.0 when there are no chunks to divide by. A blank
// attempt id or failure message counts as none, but an empty lecture_title is kept and not
// replaced by the file name.
TEST(LectureFromServerTask, FieldRules)
{
    const struct
    {
        const char *json;
        // A predicate lets a case look at a few related fields and ignore the rest of the Lecture.
        std::function<bool(const Lecture &)> holds;
        const char *what;
    } cases[] = {
        { R"({"lecture_title":"","filename":"a.m4a"})", [](const Lecture &l) { return l.title.isEmpty(); },
            "an empty title stays empty" },
        { R"({"filename":"a.m4a"})", [](const Lecture &l) { return l.title == QStringLiteral("a.m4a"); },
            "the file name stands in for the title" },
        { R"({"lecture_title":12})", [](const Lecture &l) { return l.title == QStringLiteral("12"); },
            "a number title reads as its text" },
        { R"({"file_duration_seconds":0,"file_size":31999})", [](const Lecture &l) { return l.durationSeconds == 1; },
            "duration from the size" },
        { R"({"file_size":15999})", [](const Lecture &l) { return l.durationSeconds == 0; }, "under a second" },
        { R"({"file_duration_seconds":95.7,"file_size":99999999})",
            [](const Lecture &l) { return l.durationSeconds == 95; }, "a measured duration wins, truncated" },
        { R"({"progress":1.7})", [](const Lecture &l) { return l.processProgress == 1.0; }, "progress clamped up" },
        { R"({"progress":-0.2})", [](const Lecture &l) { return l.processProgress == 0.0; }, "progress clamped down" },
        { R"({"progress":"50"})", [](const Lecture &l) { return l.processProgress == 0.0; }, "progress as text" },
        { R"({"page_count":3})", [](const Lecture &l) { return l.pageCount == 3; }, "page count" },
        { R"({"page_count":3.0})", [](const Lecture &l) { return l.pageCount == 3; }, "an integral double counts" },
        { R"({"page_count":3.5})", [](const Lecture &l) { return !l.pageCount; }, "a fraction does not" },
        { R"({"page_count":"3"})", [](const Lecture &l) { return !l.pageCount; }, "nor a text" },
        { R"({"list_gist":null})", [](const Lecture &l) { return l.listFieldsKnown && !l.listGist; },
            "a null gist still carries the list fields" },
        { R"({"list_gist":"  요약  ","is_recording":true})",
            [](const Lecture &l) { return l.listGist == QStringLiteral("요약") && l.isRecording; }, "gist trimmed" },
        { R"({"is_recording":"true"})", [](const Lecture &l) { return !l.isRecording; }, "only true is true" },
        { R"({"processing_attempt_id":"  "})", [](const Lecture &l) { return !l.processingAttemptId; },
            "a blank attempt is none" },
        { R"({"processing_attempt_id":" a1 "})", [](const Lecture &l) { return l.processingAttemptId == "a1"; },
            "an attempt trimmed" },
        { R"({"failure_message":"   ","failure_action":" 다시 "})",
            [](const Lecture &l) { return !l.failureMessage && l.failureAction == QStringLiteral("다시"); },
            "non-empty rule" },
        { R"({"total_chunks":4,"received_chunks":3})", [](const Lecture &l) { return l.progress == 0.75; },
            "upload share" },
        { R"({"total_chunks":0,"received_chunks":3})", [](const Lecture &l) { return l.progress == 0.0; },
            "no chunks" },
        { R"({"processing_completed_at":"not a date","opened_at":"2026-03-07T10:00:00+09:00"})",
            [](const Lecture &l) { return !l.completedAt && l.openedAt; }, "optional dates" },
        { R"({"folder_id":null,"source_url":null,"source_embeddable":null})",
            [](const Lecture &l) { return !l.folderId && !l.sourceUrl && !l.sourceEmbeddable; }, "nullable fields" },
        { R"({"folder_id":"f","source_type":"pdf","source_embeddable":false,"progress_epoch":4})",
            [](const Lecture &l) {
                // sourceEmbeddable is optional, so it is compared with false; !l.sourceEmbeddable
                // would also hold for an unset field.
                return l.folderId == QStringLiteral("f") && l.isBook() && l.sourceEmbeddable == false
                    && l.progressEpoch == 4;
            },
            "kept fields" },
    };
    for (const auto &c : cases) {
        const Lecture lecture = lectureFromServerTask(task(c.json));
        EXPECT_TRUE(c.holds(lecture)) << c.what;
    }
}

// The limit of 10000 pages is inclusive. A count above it or the negative one is dropped, and the
// record still parses. 3e9 does not fit a 32-bit int and 1e20 does not fit qint64, so the range
// has to be judged before the number is narrowed.
TEST(LectureFromServerTask, APageCountABookCannotHaveReadsAsAbsent)
{
    const struct
    {
        const char *count;
        std::optional<qint64> read;
    } cases[] = {
        { "12", 12 },
        { "10000", 10000 },
        { "10001", std::nullopt },
        { "1e9", std::nullopt },
        { "3e9", std::nullopt },
        { "-5", std::nullopt },
        { "1e20", std::nullopt },
    };
    for (const auto &c : cases) {
        // The count goes into the JSON as it is written, so 1e9 reaches the parser in exponent
        // form. The named variable keeps the bytes alive for the pointer handed to task().
        const QByteArray record = QByteArray(R"({"page_count":)") + c.count + "}";
        EXPECT_EQ(lectureFromServerTask(task(record.constData())).pageCount, c.read) << c.count;
    }
}

TEST(LectureFromServerTask, RejectsBrokenRecordsNamingTheFirstFault)
{
    // Two of the records hold two faults each, which fixes the order of the checks: folder_id is
    // reported before created_at, and created_at before source_url. The first record is built
    // without task(), which would fill in the missing id.
    const struct
    {
        QVariantMap record;
        const char *failure;
    } cases[] = {
        { QVariantMap { { QStringLiteral("created_at"), QStringLiteral("2026-03-07T09:00:00Z") } },
            "Task: 필수 필드 \"id\" 누락" },
        { task(R"({"id":7})"), "Task: \"id\" 타입 불일치 (expected: String, got: int)" },
        { task(R"({"folder_id":3,"created_at":"x"})"),
            "Task: \"folder_id\" 타입 불일치 (expected: String?, got: int)" },
        { task(R"({"created_at":"yesterday","source_url":1})"),
            "Task: \"created_at\" 날짜 파싱 실패 (value: yesterday)" },
        { task(R"({"source_url":1})"), "Task: \"source_url\" 타입 불일치 (expected: String?, got: int)" },
        { task(R"({"source_embeddable":"yes"})"),
            "Task: \"source_embeddable\" 타입 불일치 (expected: bool?, got: String)" },
    };
    for (const auto &c : cases)
        EXPECT_EQ(failureOf(c.record), QString::fromUtf8(c.failure));
}

TEST(Lecture, LengthOfMediaAndOfPdfs)
{
    // A PDF is measured in pages. An unset page count is shown as "0쪽" but does not count as a
    // length.
    Lecture pdf;
    pdf.sourceType = QStringLiteral("pdf");
    EXPECT_EQ(pdf.lengthText(), QStringLiteral("0쪽"));
    EXPECT_FALSE(pdf.hasLength());
    pdf.pageCount = 12;
    EXPECT_EQ(pdf.lengthText(), QStringLiteral("12쪽"));
    EXPECT_TRUE(pdf.hasLength());

    Lecture media;
    // 5400 seconds are 90 minutes, hence one hour and thirty minutes.
    media.durationSeconds = 5400;
    EXPECT_EQ(media.lengthText(), QStringLiteral("1시간 30분"));
    EXPECT_TRUE(media.hasLength());
    media.durationSeconds = 0;
    EXPECT_FALSE(media.hasLength());
}

// Percentages are cut, not rounded: 0.425 gives 42 and 0.999 gives 99, so unfinished work does not
// show 100. A bare cast is not enough, though: in a double, 0.29 * 100 is 28.999999999999996 and
// 0.57 * 100 also falls just short of 57, which would give 28 and 56. "waiting" has no label, and
// both it and "failed" get the general message.
TEST(LectureStatusCopy, TablesAndProgress)
{
    using tavoni::LectureStatusCopy;
    const struct
    {
        const char *status;
        double progress;
        bool isBook;
        const char *label;
        const char *message;
    } cases[] = {
        { "queued", 0, true, "대기중", "앞 문서를 읽고 있어요. 차례가 오면 바로 시작해요" },
        { "queued", 0, false, "대기중", "강의 정리를 기다리고 있어요" },
        { "uploading", 0.425, true, "업로드중 42%", "파일을 올리고 있어요" },
        { "processing", 0.999, false, "정리중 99%", "강의를 정리하고 있어요 (99%)" },
        { "processing", 0.29, false, "정리중 29%", "강의를 정리하고 있어요 (29%)" },
        { "uploading", 0.57, false, "업로드중 57%", "파일을 올리고 있어요" },
        { "processing", 0.5, true, "정리중 50%", "PDF를 정리하고 있어요 (50%)" },
        { "waiting", 0.5, false, "", "준비하고 있어요" },
        { "failed", 0, false, "실패", "준비하고 있어요" },
    };
    for (const auto &c : cases) {
        EXPECT_EQ(LectureStatusCopy::forStatus(QString::fromUtf8(c.status), c.progress, c.isBook),
            (LectureStatusCopy { QString::fromUtf8(c.label), QString::fromUtf8(c.message) }))
            << c.status << " " << c.isBook;
    }
}

TEST(YoutubeRecords, PreviewDefaultsAndTheRequiredVideoId)
{
    using tavoni::YoutubePreview;
    // The duration 61.9 is truncated to 61, the numeric channel title becomes "3" and the missing
    // title gets the placeholder. The expected preview is filled by position, so its values depend
    // on the order of the members.
    const QVariant answer
        = QJsonDocument::fromJson(R"({"video_id":"v","duration_seconds":61.9,"channel_title":3})").toVariant();
    EXPECT_EQ(YoutubePreview::fromJson(answer),
        (YoutubePreview { {}, QStringLiteral("제목 없음"), QStringLiteral("3"), 61, {} }));
    EXPECT_THROW(YoutubePreview::fromJson(QVariantMap {}), ApiValidationException);

    using tavoni::YoutubeIngestResult;
    // Only the JSON value true counts here; the text "true" reads as false.
    EXPECT_TRUE(YoutubeIngestResult::fromJson(QJsonDocument::fromJson(R"({"already_existed":true})").toVariant())
                    .alreadyExisted);
    EXPECT_FALSE(YoutubeIngestResult::fromJson(QJsonDocument::fromJson(R"({"already_existed":"true"})").toVariant())
                     .alreadyExisted);
}

TEST(LectureActions, WhatACardAllows)
{
    namespace actions = tavoni::LectureActions;
    // Sets just the three fields that tell these cards apart; the rest of the Lecture keeps its
    // defaults.
    const auto card = [](const char *id, const char *status, tavoni::LectureCardOrigin origin) {
        Lecture lecture;
        lecture.id = QString::fromUtf8(id);
        lecture.status = QString::fromUtf8(status);
        lecture.origin = origin;
        return lecture;
    };
    using O = tavoni::LectureCardOrigin;
    // The sample lecture is refused everything although it is a completed server card like t2, so
    // its id decides. A local pending card can be managed but neither edited on the server nor
    // trashed, even after it failed. The other server cards can be edited in each status listed,
    // but trashed only when "completed" or "failed", not while "processing".
    const struct
    {
        Lecture lecture;
        bool manage, editMeta, trash;
    } cases[] = {
        { card("sample_lecture", "completed", O::server), false, false, false },
        { card("pending:j1", "uploading", O::local), true, false, false },
        { card("pending:j2", "failed", O::local), true, false, false },
        { card("t1", "processing", O::server), true, true, false },
        { card("t2", "completed", O::server), true, true, true },
        { card("t3", "failed", O::server), true, true, true },
    };
    for (const auto &c : cases) {
        EXPECT_EQ(actions::canManage(c.lecture.id), c.manage) << c.lecture.id.toStdString();
        EXPECT_EQ(actions::canEditServerMeta(c.lecture), c.editMeta) << c.lecture.id.toStdString();
        EXPECT_EQ(actions::canTrash(c.lecture), c.trash) << c.lecture.id.toStdString();
        // For a selection of one card, renaming follows the same answer as canEditServerMeta.
        EXPECT_EQ(actions::canRenameSelection({ c.lecture }), c.editMeta) << c.lecture.id.toStdString();
    }
    // Both cards may be renamed singly, so the refusal comes from there being two of them. The
    // indexes point at t2 and t3 and have to move along if cases are inserted above them.
    EXPECT_FALSE(actions::canRenameSelection({ cases[4].lecture, cases[5].lecture }));
    EXPECT_FALSE(actions::canRenameSelection({}));
}

} // namespace

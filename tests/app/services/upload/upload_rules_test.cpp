/*
 * Table tests for small rules without I/O: reading file extensions, wording the page limit,
 * deciding which job or server state owns an upload card, and titling a saved recording. Each
 * table pairs an input with its expected result and streams the input or a case name into the
 * failure message, as the loops stop at no case. The card tests start from one job that passes and
 * alter it case by case.
 */
#include "app/core/supported_formats.h"
#include "app/services/upload/upload_card_rules.h"
#include "app/services/upload/upload_records.h"

#include <gtest/gtest.h>

#include <QDateTime>

#include <cstdlib>
#include <ctime>
#include <functional>
#include <optional>

namespace tavoni {
namespace {

TEST(SupportedFormats, extensionIsTheLowerCaseTextAfterTheLastDotOfTheFileName)
{
    // Both slash and backslash end a folder name, whatever platform the test runs on. A name that
    // starts with its only dot still has an extension, so ".flac" gives "flac", while a trailing
    // dot gives an empty one.
    const struct
    {
        const char *path;
        const char *extension;
    } cases[] = {
        { "C:\\Users\\me\\Lecture.MP3", "mp3" },
        { "/home/me/notes/week1.final.Pdf", "pdf" },
        { "/home/me/ends-in-dot.", "" },
        { "/home/me/no-extension", "" },
        { ".flac", "flac" },
        // A dot in a folder name is not the file's extension.
        { "/home/me/v1.2/recording", "" },
        { "C:\\a.b\\c", "" },
        { "", "" },
    };
    for (const auto &c : cases) {
        EXPECT_EQ(SupportedFormats::extensionOf(QString::fromUtf8(c.path)), QString::fromUtf8(c.extension)) << c.path;
        // Derived from the expected extension, so "week1.final.Pdf" must also pass as a PDF
        // despite its capital.
        EXPECT_EQ(SupportedFormats::isPdf(QString::fromUtf8(c.path)), QLatin1String(c.extension) == "pdf") << c.path;
    }
}

TEST(SupportedFormats, onlyMp4AndMovAreVideosWhoseSoundIsExtracted)
{
    // The case of the extension doesn't matter, and being a media file isn't enough: "m4a" is in
    // the list below but holds no video to extract from.
    const struct
    {
        const char *path;
        bool video;
    } cases[] = {
        { "/home/me/lecture.mp4", true },
        { "C:\\Users\\me\\Lecture.MOV", true },
        { "/home/me/lecture.mkv", false },
        { "/home/me/lecture.m4a", false },
        { "/home/me/no-extension", false },
        // The text after the last dot of the whole path decides: a dot in a folder name makes no video.
        { "/home/me/clips.mp4/recording", false },
    };
    for (const auto &c : cases)
        EXPECT_EQ(SupportedFormats::isExtractableVideo(QString::fromUtf8(c.path)), c.video) << c.path;
    // List equality compares order too, so reordering the extensions fails here as surely as
    // adding one.
    EXPECT_EQ(SupportedFormats::mediaExtensions(),
        QStringList({ "mp3", "wav", "m4a", "aac", "flac", "ogg", "wma", "mp4", "mov" }));
}

TEST(SupportedFormats, thePageLimitMessageWritesBothCountsWithThousandsSeparators)
{
    // 2001 is the first count over the limit of 2,000 named in the message.
    EXPECT_EQ(SupportedFormats::pdfTooManyPagesMessage(2001),
        QStringLiteral("2,001쪽 PDF예요. 한 번에 2,000쪽까지 올릴 수 있어요. 나눠서 올려주세요."));
    EXPECT_TRUE(SupportedFormats::pdfTooManyPagesMessage(12345).startsWith(QStringLiteral("12,345쪽 PDF예요.")));

    // Groups are counted from the right: 999 gets no comma, 1000 gets the first and 1234567 the
    // second. The minus sign stays outside the grouping.
    const struct
    {
        std::int64_t value;
        const char *written;
    } cases[] = {
        { 0, "0" },
        { 999, "999" },
        { 1000, "1,000" },
        { 123456, "123,456" },
        { 1234567, "1,234,567" },
        { -1234, "-1,234" },
    };
    for (const auto &c : cases)
        EXPECT_EQ(withThousandsSeparators(c.value), QLatin1String(c.written)) << c.written;
}

// A job that meets every condition for completing: the presentation belongs to the current
// attempt, completion has started and the upload is finalizing. A case that then breaks one of
// these shows that this condition alone is enough to refuse.
MediaUploadJobEntity completingJob()
{
    MediaUploadJobEntity job;
    job.processingAttemptId = QStringLiteral("pa_media_1_1_a");
    job.presentationAttemptId = QStringLiteral("pa_media_1_1_a");
    job.completionStarted = true;
    job.uploadState = storedText(MediaJobUploadState::Finalizing);
    return job;
}

TEST(UploadCardRules, aJobPresentsAsCompletingOnlyForItsCurrentAttemptWhileItsUploadIsStillWorkedOn)
{
    const struct
    {
        const char *name;
        // Applied to a fresh copy of the job for each case, so changes don't add up from case to
        // case.
        std::function<void(MediaUploadJobEntity &)> change;
        bool completing;
    } cases[] = {
        { "finalizing its own attempt", [](MediaUploadJobEntity &) {}, true },
        { "retrying after a failure", [](auto &job) { job.uploadState = QStringLiteral("transientFailed"); }, true },
        { "preparing again", [](auto &job) { job.uploadState = QStringLiteral("preparing"); }, true },
        { "initializing", [](auto &job) { job.uploadState = QStringLiteral("initializing"); }, true },
        { "uploading", [](auto &job) { job.uploadState = QStringLiteral("uploading"); }, true },
        { "completed", [](auto &job) { job.uploadState = QStringLiteral("completed"); }, false },
        { "waiting", [](auto &job) { job.uploadState = QStringLiteral("waiting"); }, false },
        { "action required", [](auto &job) { job.uploadState = QStringLiteral("actionRequired"); }, false },
        { "an unknown state", [](auto &job) { job.uploadState = QStringLiteral("paused"); }, false },
        { "fields of an older attempt",
            [](auto &job) { job.presentationAttemptId = QStringLiteral("pa_media_1_0_old"); }, false },
        { "no presentation attempt", [](auto &job) { job.presentationAttemptId.reset(); }, false },
        { "completion not started", [](auto &job) { job.completionStarted = false; }, false },
        { "completion unknown", [](auto &job) { job.completionStarted.reset(); }, false },
    };
    for (const auto &c : cases) {
        MediaUploadJobEntity job = completingJob();
        c.change(job);
        // An unknown stored state such as "paused" and an unset completion flag both count as not
        // completing, so only known, positive values show the card that way.
        EXPECT_EQ(isCompletingPresentation(job), c.completing) << c.name;
    }
}

TEST(UploadCardRules, theServerTaskOwnsTheCardInEveryTakenStateButFailedAndCanceled)
{
    // Being taken by the server isn't enough: Created to Finalizing still leave ownership open, it
    // starts at Queued, and it holds for Completed and Archived. A newly added state needs a row
    // here, as the table doesn't pick it up by itself.
    const struct
    {
        MediaJobServerState state;
        bool unconditional;
    } cases[] = {
        { MediaJobServerState::None, false },
        { MediaJobServerState::Created, false },
        { MediaJobServerState::Uploading, false },
        { MediaJobServerState::Finalizing, false },
        { MediaJobServerState::Queued, true },
        { MediaJobServerState::Assigned, true },
        { MediaJobServerState::Processing, true },
        { MediaJobServerState::Completed, true },
        { MediaJobServerState::Failed, false },
        { MediaJobServerState::Canceled, false },
        { MediaJobServerState::Archived, true },
    };
    for (const auto &c : cases)
        EXPECT_EQ(cardOwnershipUnconditionalServerStatuses().contains(c.state), c.unconditional)
            << storedText(c.state).toStdString();
}

TEST(PendingRecordingEntity, aBlankTitleShowsTheStartInLocalTimeWithTwoDigitFields)
{
    ::setenv("TZ", "Asia/Seoul", 1);
    ::tzset();
    // The zone set above is fixed before any local time is formatted, so the result doesn't depend
    // on the machine. It applies to the whole process and stays set after this test.
    PendingRecordingEntity recording;
    // 2025-03-07 09:05 in Seoul.
    recording.startedAt = time::Instant::fromMillis(
        QDateTime::fromString(QStringLiteral("2025-03-07T00:05:00Z"), Qt::ISODate).toMSecsSinceEpoch());
    // Seoul is nine hours ahead of UTC, so 00:05 becomes 09:05, and month, day and hour keep their
    // leading zeros. A title of spaces counts as missing; any other title is shown with its outer
    // spaces trimmed and the inner ones kept.
    const struct
    {
        std::optional<QString> title;
        QString shown;
    } cases[] = {
        { std::nullopt, QStringLiteral("저장된 녹음 03/07 09:05") },
        { QStringLiteral("   "), QStringLiteral("저장된 녹음 03/07 09:05") },
        { QStringLiteral("  세포 생물학 3주차 "), QStringLiteral("세포 생물학 3주차") },
    };
    for (const auto &c : cases) {
        recording.title = c.title;
        EXPECT_EQ(recording.displayTitle(), c.shown) << c.title.value_or(QStringLiteral("(none)")).toStdString();
    }
}

} // namespace
} // namespace tavoni

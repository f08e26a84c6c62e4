/*
 * Runs two pieces of the YouTube link flow through tables of cases. The first table hands each
 * failure to youtubeErrorMessage once per situation (preview, creation, creation with a folder),
 * compares the text, then asks isYoutubeWaitTimeout about the same failure. The other tests wrap a
 * YoutubePreview in a YoutubePreviewView and read its texts, switches and thumbnail link. Small
 * builder functions fill in what the cases share, so a table row holds just what decides its
 * outcome.
 */
#include "app/core/app_exception.h"
#include "app/views/dashboard/link/youtube_error_message.h"
#include "app/views/dashboard/link/youtube_preview_view.h"
#include "platform/async/delay.h"
#include "platform/http/request_failure.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

#include <QVariantMap>

namespace tavoni {
namespace {

using Kind = http::RequestFailure::Kind;

const QString slowPreview = QStringLiteral("연결이 느려 영상 정보를 받지 못했어요. 다시 시도해주세요.");
const QString slowCreation = QStringLiteral("시간이 오래 걸려요. 강의 목록에서 확인해 주세요.");
const QString noConnectionPreview = QStringLiteral("연결이 안 돼 영상 정보를 받지 못했어요. 다시 시도해주세요.");
const QString noConnectionCreation = QStringLiteral("연결이 안 돼 정리를 시작하지 못했어요. 다시 시도해주세요.");
const QString folderGone = QStringLiteral("고른 폴더가 없어졌어요. 폴더를 다시 골라 주세요.");
const QString videoNotFound
    = QStringLiteral("영상을 찾을 수 없어요. 강의는 만들어지지 않았어요 — 링크를 확인해 주세요.");
// Expected when nothing more exact fits. A plain ConnectionError lands here too; the two
// no-connection texts above belong to ConnectionTimeout.
const QString fallback = QStringLiteral("유튜브 영상을 정리하지 못했어요. 링크를 확인하고 다시 시도해주세요.");

// A failure that carries no response: there is neither a status nor a body to read a code from, so
// the kind decides.
std::exception_ptr transport(Kind kind)
{
    return std::make_exception_ptr(http::RequestFailure(kind, QStringLiteral("failed")));
}

/// The server answered `status` with a JSON object body of `code` and, when given, `message`.
std::exception_ptr answered(int status, const char *code, std::optional<QString> message = std::nullopt)
{
    // Without a message the key is left out of the body. A null QString still inserts it, which is
    // what the empty-message case relies on.
    QVariantMap body { { QStringLiteral("error"), QString::fromUtf8(code) } };
    if (message)
        body.insert(QStringLiteral("message"), *message);
    return std::make_exception_ptr(http::RequestFailure(
        Kind::BadResponse, QStringLiteral("HTTP %1").arg(status), http::Response { status, body }));
}

// The rows fix an order of precedence. For a 404 with FOLDER_NOT_FOUND and a message, creation
// with a folder gives the folder text, while the other two calls give the server's message. Both
// status and code must match: the same code with 400 falls back.
TEST(YoutubeErrorMessage, eachFailureGetsTheFirstRowOfTheTableThatFitsIt)
{
    // The wrapper has words of its own, yet the slow-answer texts are expected, so the cause
    // inside it has to count for more.
    const auto wrapped = std::make_exception_ptr(NetworkException(QStringLiteral("응답이 늦어요"),
        QStringLiteral("receiveTimeout"), http::RequestFailure(Kind::ReceiveTimeout, QStringLiteral("late"))));
    const struct
    {
        const char *name;
        std::exception_ptr error;
        QString preview;
        QString creation;
        QString creationWithFolder;
        // True for a limit reached while waiting, also when wrapped. A connection timeout is false
        // and has the no-connection texts instead.
        bool waitTimeout;
    } cases[] = {
        { "the loading dialog's limit", std::make_exception_ptr(async::TimeoutError()), slowPreview, slowCreation,
            slowCreation, true },
        { "sending timed out", transport(Kind::SendTimeout), slowPreview, slowCreation, slowCreation, true },
        { "the answer timed out", transport(Kind::ReceiveTimeout), slowPreview, slowCreation, slowCreation, true },
        { "a timed-out answer inside an application failure", wrapped, slowPreview, slowCreation, slowCreation, true },
        { "connecting timed out", transport(Kind::ConnectionTimeout), noConnectionPreview, noConnectionCreation,
            noConnectionCreation, false },
        { "the chosen folder is gone", answered(404, "FOLDER_NOT_FOUND"), fallback, fallback, folderGone, false },
        { "the folder code wins over a message", answered(404, "FOLDER_NOT_FOUND", QStringLiteral("폴더 없음")),
            QStringLiteral("폴더 없음"), QStringLiteral("폴더 없음"), folderGone, false },
        { "the video is not found", answered(404, "NOT_FOUND"), fallback, videoNotFound, videoNotFound, false },
        { "another 404 code", answered(404, "TASK_NOT_FOUND"), fallback, fallback, fallback, false },
        { "a folder code with another status", answered(400, "FOLDER_NOT_FOUND"), fallback, fallback, fallback, false },
        { "the server's own words", answered(422, "INVALID_VIDEO_URL", QStringLiteral("영상 주소를 읽을 수 없어요")),
            QStringLiteral("영상 주소를 읽을 수 없어요"), QStringLiteral("영상 주소를 읽을 수 없어요"),
            QStringLiteral("영상 주소를 읽을 수 없어요"), false },
        { "an empty message", answered(500, "INTERNAL", QString()), fallback, fallback, fallback, false },
        { "no connection at all", transport(Kind::ConnectionError), fallback, fallback, fallback, false },
        { "an unreadable answer", std::make_exception_ptr(std::runtime_error("no video_id")), fallback, fallback,
            fallback, false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(youtubeErrorMessage(c.error, false, false), c.preview);
        EXPECT_EQ(youtubeErrorMessage(c.error, true, false), c.creation);
        EXPECT_EQ(youtubeErrorMessage(c.error, true, true), c.creationWithFolder);
        EXPECT_EQ(isYoutubeWaitTimeout(c.error), c.waitTimeout);
    }
}

YoutubePreview previewOf(qint64 seconds, const char *channel = "수학 채널", const char *thumbnail = "")
{
    return { QStringLiteral("https://video.example/watch?v=abcdefghijk"), QStringLiteral("미분 기초"),
        QString::fromUtf8(channel), seconds, QString::fromUtf8(thumbnail) };
}

// Both limits are inclusive: 30 s and 12600 s (3 * 3600 + 30 * 60) get no notice, 29 s and 12601 s
// do. Too short only warns; too long also takes away the folders and the start. A length of 0 gets
// no notice either. Minutes are cut, not rounded, so 29 s reads as 0 minutes.
TEST(YoutubePreviewView, theLengthDecidesTheNoticeTheFoldersAndTheStart)
{
    const QString tooShort = QStringLiteral("30초보다 짧은 영상은 정리할 수 없어요");
    const QString tooLong = QStringLiteral("3시간 30분까지만 정리할 수 있어요");
    const struct
    {
        qint64 seconds;
        QString details;
        QString notice;
        bool startable;
    } cases[] = {
        { 0, QStringLiteral("수학 채널 · 0분"), QString(), true },
        { 1, QStringLiteral("수학 채널 · 0분"), tooShort, true },
        { 29, QStringLiteral("수학 채널 · 0분"), tooShort, true },
        { 30, QStringLiteral("수학 채널 · 0분"), QString(), true },
        { 1830, QStringLiteral("수학 채널 · 30분"), QString(), true },
        { 12600, QStringLiteral("수학 채널 · 3시간 30분"), QString(), true },
        { 12601, QStringLiteral("수학 채널 · 3시간 30분"), tooLong, false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.seconds);
        const YoutubePreviewView view(previewOf(c.seconds));
        EXPECT_EQ(view.title(), QStringLiteral("미분 기초"));
        EXPECT_EQ(view.details(), c.details);
        EXPECT_EQ(view.notice(), c.notice);
        EXPECT_EQ(view.showsFolders(), c.startable);
        EXPECT_EQ(view.canStart(), c.startable);
    }
    // Exactly two hours drops the minutes part, and an empty channel drops the separator with it.
    EXPECT_EQ(YoutubePreviewView(previewOf(7200, "")).details(), QStringLiteral("2시간"));
}

// A link passes with an http or https scheme, in either letter case, and a host. The others must
// come out as an empty QUrl: relative forms, other schemes, a link with an empty host, and one
// with a raw space, which QUrl's default tolerant parsing would accept.
TEST(YoutubePreviewView, onlyAnAbsoluteWebLinkIsLoadedAsTheThumbnail)
{
    const struct
    {
        const char *given;
        QUrl loaded;
    } cases[] = {
        { "https://img.example/vi/abcdefghijk/hq.jpg", QUrl("https://img.example/vi/abcdefghijk/hq.jpg") },
        { "HTTP://img.example/a.jpg", QUrl("HTTP://img.example/a.jpg") },
        { "", QUrl() },
        { "/vi/abcdefghijk/hq.jpg", QUrl() },
        { "//img.example/a.jpg", QUrl() },
        { "img.example/a.jpg", QUrl() },
        { "file:///home/user/.config/tavoni/session.json", QUrl() },
        { "qrc:/qt/qml/Tavoni/App/assets/logo.png", QUrl() },
        { "data:image/png;base64,iVBORw0KGgo=", QUrl() },
        { "ftp://img.example/a.jpg", QUrl() },
        { "https:///a.jpg", QUrl() },
        { "https://img.example/a b.jpg", QUrl() },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.given);
        EXPECT_EQ(YoutubePreviewView(previewOf(60, "", c.given)).thumbnail(), c.loaded);
    }
}

} // namespace
} // namespace tavoni

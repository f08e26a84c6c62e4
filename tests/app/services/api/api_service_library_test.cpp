/*
 * Checks the lecture, folder, note, audio and sync calls of the API layer in two ways. Against the
 * stateful fake library, a test makes the call and then reads the stored record back; against a
 * fixed reply registered for an exact path, it checks how odd or broken answers are read. Edits
 * carry the stamp they were based on, and the library answers 409 once the record has moved on, so
 * the order of edits matters in many tests. Refusals made by the client itself are proved by an
 * empty request log, which therefore has to be cleared beforehand.
 */
#include "app/core/api_response_validator.h"
#include "app/core/format_error.h"
#include "app/core/list_parse_ledger.h"
#include "app/services/api/api_argument_error.h"
#include "app/services/api/api_client.h"
#include "app/services/api/api_service.h"
#include "app/shell/force_update_gate.h"
#include "platform/async/future.h"
#include "platform/async/scaled_timers.h"
#include "platform/time/iso8601.h"
#include "tests/app/services/library/signed_in_library.h"
#include "tests/doubles/manual_timers.h"
#include "tests/fakebackend/demo_library.h"
#include "tests/fakebackend/fake_backend.h"
#include "tests/support/event_loop.h"
#include "tests/support/fake_auth_client.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <chrono>
#include <functional>
#include <set>

namespace tavoni {
namespace {

using namespace std::chrono_literals;
using fakebackend::FakeFolder;
using fakebackend::FakeTask;
using fakebackend::Reply;
using test::await;

// Patterns as the fake library registers them, for its request counts and injected failures. The
// request log is searched by the concrete path instead.
constexpr char taskRoute[] = "/api/v1/tasks/:taskId";
constexpr char lectureRoute[] = "/api/v1/lectures/:lectureId";

/// The failure a task ends with; fails the test when it succeeds or fails with another type.
template<typename Failure, typename T> Failure failureOf(QCoro::Task<T> task)
{
    try {
        await(std::move(task));
    } catch (const Failure &failure) {
        // Returned by value, so the test can go on checking it after the task is gone.
        return failure;
    }
    throw std::logic_error("the call did not fail as expected");
}

// A finished lecture with notes to edit. The tests read the notes' stamp back from the stored
// lecture after adding it, because none is set by name here.
FakeTask completedLecture(const char *title)
{
    FakeTask task;
    task.title = title;
    task.status = "completed";
    task.progress = 1;
    // The result is empty by default and must be created before its notes can be filled in.
    task.result = fakebackend::FakeResult {};
    // Given by position: the detailed text, the summary, and the boxes as JSON text.
    task.result->notes = { "## 원래 노트", "원래 요약", R"([{"start":0,"box_md":"**1. 처음**"}])", {} };
    return task;
}

// The endpoint layer against the fake library, signed in as the demo account with a real token of the fake
// authentication service.
class ApiServiceLibraryTest : public ::testing::Test
{
protected:
    void SetUp() override { server.backend.clearLog(); }

    // Returns the id under which the library stores the lecture; all later calls need it.
    std::string addLecture(FakeTask task) { return server.library.addTask(server.user, std::move(task)); }
    // Gives a copy of the stored lecture as it is now, so tests call it again after each change.
    // The id must exist, since the lookup is dereferenced unchecked.
    FakeTask lecture(const std::string &id) const { return *server.library.task(server.user, id); }
    FakeFolder folder(const std::string &id) const
    {
        for (const FakeFolder &folder : server.library.folders(server.user)) {
            if (folder.id == id)
                return folder;
        }
        // An unknown id stops the test here, where an empty folder would make later comparisons
        // misleading.
        throw std::logic_error("no such folder");
    }
    std::vector<fakebackend::RecordedRequest> sent(const char *method, const std::string &path) const
    {
        return server.backend.requestsTo(method, path);
    }

    test::SignedInLibrary server;
};

// A rename is a pair of requests: read the lecture for its stamp, then PATCH with that stamp. A
// 409 repeats the pair once, and a second 409 goes to the caller.
TEST_F(ApiServiceLibraryTest, renameReadsTheStampAgainAfterOneConflictAndGivesUpAfterTheSecond)
{
    struct Case
    {
        const char *name;
        int conflicts;
        bool succeeds;
        // The expected number of GETs and also of PATCHes, since both belong to each attempt: 1
        // without a conflict, 2 after one, and still 2 when both attempts are refused.
        int reads;
    };
    const Case cases[] = {
        { "no conflict", 0, true, 1 },
        { "one conflict", 1, true, 2 },
        { "two conflicts", 2, false, 2 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FakeTask task;
        task.title = "이름 바꾸기 전";
        const std::string id = addLecture(task);
        // The counts are kept by the library across cases, so they start again for each one.
        server.library.clearCounts();
        // Refuses as many PATCHes as the case asks for, whatever stamp they carry; with 0 none is
        // refused.
        server.library.failNext("PATCH", lectureRoute, 409, c.conflicts);

        if (c.succeeds) {
            await(server.api->renameLecture(QString::fromStdString(id), QStringLiteral("새 이름")));
            EXPECT_EQ(lecture(id).title, "새 이름");
        } else {
            EXPECT_EQ(failureOf<http::RequestFailure>(
                          server.api->renameLecture(QString::fromStdString(id), QStringLiteral("새 이름")))
                          .status(),
                409);
            // A rename that gave up must have left the old title in place.
            EXPECT_EQ(lecture(id).title, "이름 바꾸기 전");
        }
        EXPECT_EQ(server.library.requestCount("GET", taskRoute), c.reads);
        EXPECT_EQ(server.library.requestCount("PATCH", lectureRoute), c.reads);
    }
}

TEST_F(ApiServiceLibraryTest, renameSendsTheStampItReadUnchangedAndAStaleStampIsRefused)
{
    FakeTask task;
    // Written with an offset and milliseconds on purpose: parsing and formatting it again could
    // give another text for the same moment, while the body below must hold these very characters.
    task.updatedAt = "2026-03-02T09:00:00.000+09:00";
    const std::string id = addLecture(task);
    await(server.api->renameLecture(QString::fromStdString(id), QStringLiteral("첫 이름")));
    EXPECT_EQ(sent("PATCH", "/api/v1/lectures/" + id).at(0).body,
        R"({"title":"첫 이름","base_updated_at":"2026-03-02T09:00:00.000+09:00"})");

    // Another device renamed since this stamp was read.
    auto stale = server.api->updateLectureTitle(
        QString::fromStdString(id), QStringLiteral("늦은 이름"), QStringLiteral("2026-03-02T09:00:00.000+09:00"));
    // The first rename changed the stored stamp, so the one from before it no longer matches.
    // updateLectureTitle sends the stamp it is given and does not read a new one, so the conflict
    // comes straight back.
    EXPECT_EQ(failureOf<http::RequestFailure>(std::move(stale)).status(), 409);
    EXPECT_EQ(lecture(id).title, "첫 이름");
}

TEST_F(ApiServiceLibraryTest, folderNameIsCheckedBeforeAnythingIsSent)
{
    // U+AC00 is a Hangul syllable that takes a single UTF-16 unit, so characters and units are
    // equal in number here.
    const QString syllables100(100, QChar(0xAC00));
    // Together with the plain syllables this shows that the limit counts characters: 200 units
    // pass, while 101 syllables of one unit each do not.
    QString outsideBasicPlane; // 100 characters, 200 UTF-16 units
    for (int i = 0; i < 100; ++i)
        outsideBasicPlane += QString::fromUcs4(U"\U0001D400", 1);
    struct Case
    {
        const char *name;
        QString given;
        QString base; // empty: the folder's own stamp
        std::optional<QString> sentName; // none: refused
        QString refusedArgument;
        QString refusal;
    };
    // Length is measured after trimming. The first name has 2 + 100 + 2 = 104 characters and
    // passes as 100, and a name of blanks alone, the ideographic space U+3000 included, trims to
    // nothing and is refused.
    const Case cases[] = {
        { "100 syllables and blanks", QStringLiteral("  ") + syllables100 + QStringLiteral(" \t"), {}, syllables100 },
        { "100 characters outside the basic plane", outsideBasicPlane, {}, outsideBasicPlane },
        { "101 syllables", syllables100 + QChar(0xAC01), {}, std::nullopt, QStringLiteral("name"),
            QStringLiteral("폴더 이름 길이") },
        { "only blanks", QStringLiteral(" \t\u3000 "), {}, std::nullopt, QStringLiteral("name"),
            QStringLiteral("폴더 이름 길이") },
        { "a stamp that is no time", QStringLiteral("전공"), QStringLiteral("어제"), std::nullopt,
            QStringLiteral("baseUpdatedAt"), QStringLiteral("서버 시각 필요") },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each case, so that its stamp is fresh and no earlier rename can cause a
        // conflict.
        const std::string id = server.library.addFolder(server.user, { {}, "전공", false, 1, {} });
        const QString stamp = c.base.isEmpty() ? QString::fromStdString(folder(id).updatedAt) : c.base;
        // Refused arguments also come out when the task is awaited and not at this call, so both
        // kinds of case can share it.
        auto update = server.api->updateFolder(QString::fromStdString(id), c.given, stamp);
        if (c.sentName) {
            await(std::move(update));
            // Pieced together by hand to fix the exact bytes: the trimmed name first, then the
            // stamp just as it was given.
            const QByteArray expected = QByteArrayLiteral(R"({"name":")") + c.sentName->toUtf8()
                + QByteArrayLiteral(R"(","base_updated_at":")") + stamp.toUtf8() + QByteArrayLiteral(R"("})");
            EXPECT_EQ(sent("PATCH", "/api/v1/folders/" + id).at(0).body, expected.toStdString());
            EXPECT_EQ(QString::fromStdString(folder(id).name), *c.sentName);
        } else {
            const ApiArgumentError refused = failureOf<ApiArgumentError>(std::move(update));
            EXPECT_EQ(refused.name(), c.refusedArgument);
            EXPECT_EQ(refused.message(), c.refusal);
            // The refusal carries the value as the caller passed it, blanks included, not the
            // trimmed one.
            EXPECT_EQ(refused.value(), c.refusedArgument == u"name" ? c.given : stamp);
            EXPECT_TRUE(server.backend.requests().empty());
        }
        // Without this the requests of an accepted case would still be in the log when a refused
        // case expects it to be empty.
        server.backend.clearLog();
    }
}

TEST_F(ApiServiceLibraryTest, folderEditsMeetTheStampOfTheFolder)
{
    const std::string id = server.library.addFolder(server.user, { {}, "교양", false, 1, {} });
    const QString first = QString::fromStdString(folder(id).updatedAt);
    // A successful edit returns the folder's new stamp, which the next edit has to be based on.
    const std::optional<QString> renamed
        = await(server.api->updateFolder(QString::fromStdString(id), QStringLiteral("교양 필수"), first));
    EXPECT_EQ(renamed, QString::fromStdString(folder(id).updatedAt));
    EXPECT_NE(renamed, first);

    // Uses the stamp from before the first rename. The server must refuse it and keep the earlier
    // name.
    auto stale = server.api->updateFolder(QString::fromStdString(id), QStringLiteral("교양 선택"), first);
    EXPECT_EQ(failureOf<http::RequestFailure>(std::move(stale)).status(), 409);
    EXPECT_EQ(folder(id).name, "교양 필수");
}

TEST_F(ApiServiceLibraryTest, bodiesAndQueriesAreWrittenTheWayTheServerReadsThem)
{
    const std::string folderId = server.library.addFolder(server.user, { {}, "전공", false, 1, {} });
    const std::string id = addLecture(completedLecture("노트가 있는 강의"));
    const QString taskId = QString::fromStdString(id);

    await(server.api->assignTaskFolder(taskId, QString::fromStdString(folderId)));
    EXPECT_EQ(lecture(id).folderId, folderId);
    await(server.api->assignTaskFolder(taskId, std::nullopt));
    // Index 1 is the second request. Leaving a folder needs an explicit null in the body, and the
    // library then stores no folder for the lecture.
    EXPECT_EQ(sent("PUT", "/api/v1/tasks/" + id + "/folder").at(1).body, R"({"folder_id":null})");
    EXPECT_EQ(lecture(id).folderId, std::nullopt);

    ListParseLedger ledger;
    // A missing cursor and an empty one must give the same first-page request, without a cursor
    // parameter, so a caller may pass on an empty cursor unchecked.
    await(server.api->getSyncInitial(ledger));
    await(server.api->getSyncInitial(ledger, QString()));
    await(server.api->getSyncInitial(ledger, QStringLiteral("page-5")));
    const auto pages = sent("GET", "/api/v1/sync/initial");
    EXPECT_EQ(pages.at(0).query, "limit=50");
    EXPECT_EQ(pages.at(1).query, "limit=50");
    EXPECT_EQ(pages.at(2).query, "cursor=page-5&limit=50");

    const time::Instant base = *time::parseIso(QString::fromStdString(lecture(id).result->notes.updatedAt));
    // The two empty optionals are the boxes and the detailed text. Fields not given are left out
    // of the body, so the server keeps what it has, as the unchanged detailed text shows below.
    const std::optional<time::Instant> saved
        = await(server.api->updateNote(taskId, base, std::nullopt, std::nullopt, QStringLiteral("고친 요약")));
    EXPECT_EQ(sent("PUT", "/api/v1/notes/" + id).at(0).body,
        R"({"base_updated_at":")" + time::formatIso(base).toStdString() + R"(","summary_md":"고친 요약"})");
    // The returned time is the new stamp of the notes, ready to be the base of the next save.
    EXPECT_EQ(saved, time::parseIso(QString::fromStdString(lecture(id).result->notes.updatedAt)));
    EXPECT_EQ(lecture(id).result->notes.detailedMd, "## 원래 노트");

    // The link's own "?", "&", "=" and "#" stay inside the one query value.
    const QString link = QStringLiteral("https://www.youtube.com/watch?v=abc123&t=30s#강의");
    const YoutubePreview preview = await(server.api->getYoutubePreview(link));
    // The canonical link keeps the video id and loses the start time and the fragment.
    EXPECT_EQ(preview.canonicalUrl, QStringLiteral("https://www.youtube.com/watch?v=abc123"));
    EXPECT_EQ(sent("GET", "/api/v1/lectures/youtube/preview").at(0).query,
        "url=" + QUrl::toPercentEncoding(link).toStdString());

    const YoutubeIngestResult made = await(server.api->createYoutubeLecture(link, QString::fromStdString(folderId)));
    EXPECT_FALSE(made.alreadyExisted);
    // In contrast to the preview's query, the link goes into the JSON body as it is, without
    // percent-encoding.
    EXPECT_EQ(sent("POST", "/api/v1/lectures/youtube").at(0).body,
        R"({"url":")" + link.toStdString() + R"(","folder_id":")" + folderId + R"("})");
    // The same link a second time is no failure: the reply says that the lecture was already
    // there.
    EXPECT_TRUE(await(server.api->createYoutubeLecture(link)).alreadyExisted);
}

TEST_F(ApiServiceLibraryTest, videoLinkCallsOutwaitTheUsualThirtySecondsOfSilence)
{
    // 50 times faster: the usual 30 s are 600 ms, the preview's 35 s 700 ms, the creation's 45 s 900 ms.
    async::ScaledTime time { 50.0 };
    Reply preview = Reply::json(200, R"({"video_id":"abc123"})");
    // Lies between the usual 600 ms and the preview's 700 ms, so the call succeeds just when the
    // longer limit is in use.
    preview.delay = 650ms;
    server.backend.on("GET", "/api/v1/lectures/youtube/preview", preview);
    Reply created = Reply::json(200, R"({"already_existed":true})");
    // Lies between 600 ms and the creation's 900 ms, and is also past the preview's 700 ms, so the
    // two limits cannot be mixed up unnoticed.
    created.delay = 800ms;
    server.backend.on("POST", "/api/v1/lectures/youtube", created);
    const QString link = QStringLiteral("https://youtu.be/abc123");
    EXPECT_NO_THROW(await(server.api->getYoutubePreview(link)));
    EXPECT_NO_THROW(await(server.api->createYoutubeLecture(link)));
}

TEST_F(ApiServiceLibraryTest, noteSaveRefusedOnAStaleStampAndTheOriginalIsKeptFromTheFirstSave)
{
    ListParseLedger ledger;
    const std::string id = addLecture(completedLecture("노트를 고칠 강의"));
    const QString noteId = QString::fromStdString(id);
    // Before any save there is no separate original to show.
    EXPECT_FALSE(await(server.api->getNoteOriginal(noteId, ledger)).exists);

    const time::Instant base = *time::parseIso(QString::fromStdString(lecture(id).result->notes.updatedAt));
    // Saves the boxes and the detailed text but not the summary, so that the original below can be
    // checked for a field that was not edited as well.
    await(server.api->updateNote(
        noteId, base, QList<CoreBox> { { 12, QStringLiteral("**1. 고친 상자**") } }, QStringLiteral("## 고친 노트")));
    EXPECT_EQ(lecture(id).result->notes.boxesJson, R"([{"box_md":"**1. 고친 상자**","start":12}])");
    // The base is the one the first save already used. That save gave the notes a new stamp, so
    // this text must be refused.
    auto stale = server.api->updateNote(noteId, base, std::nullopt, QStringLiteral("## 늦게 고친 노트"));
    EXPECT_EQ(failureOf<http::RequestFailure>(std::move(stale)).status(), 409);

    // Still the texts from before the first save, complete with the summary and the box that
    // starts at 0.
    const NoteOriginal original = await(server.api->getNoteOriginal(noteId, ledger));
    EXPECT_TRUE(original.exists);
    EXPECT_EQ(original.detailedMd, QStringLiteral("## 원래 노트"));
    EXPECT_EQ(original.summaryMd, QStringLiteral("원래 요약"));
    EXPECT_EQ(original.boxes, (QList<CoreBox> { { 0, QStringLiteral("**1. 처음**") } }));
}

TEST_F(ApiServiceLibraryTest, originalNotesAreReadOnlyWhenTheServerSaysTheyExist)
{
    ListParseLedger ledger;
    const std::string path = "/api/v1/notes/n-1/original";
    // The exact route answers in place of the library's pattern.
    server.backend.on("GET", path,
        Reply::json(200, R"({"exists":false,"detailed_md":"남은 글","summary_md":"남은 요약","boxes_json":[{}]})"));
    NoteOriginal original = await(server.api->getNoteOriginal(QStringLiteral("n-1"), ledger));
    EXPECT_FALSE(original.exists);
    // Texts that come with "exists": false are ignored, and so is the unreadable box among them.
    EXPECT_TRUE(original.detailedMd.isEmpty() && original.summaryMd.isEmpty() && original.boxes.isEmpty());

    // A string "true" does not count as the boolean, so the original is taken as missing.
    server.backend.on("GET", path, Reply::json(200, R"({"exists":"true","detailed_md":"남은 글"})"));
    EXPECT_FALSE(await(server.api->getNoteOriginal(QStringLiteral("n-1"), ledger)).exists);

    server.backend.on("GET", path,
        Reply::json(
            200, R"({"exists":true,"detailed_md":"글","boxes_json":[{"start":3,"box_md":"가"},{"start":"x"}]})"));
    original = await(server.api->getNoteOriginal(QStringLiteral("n-1"), ledger));
    EXPECT_EQ(original.detailedMd, QStringLiteral("글"));
    // A text missing from the reply reads as empty; one of the wrong type, further down, fails the
    // whole read.
    EXPECT_EQ(original.summaryMd, QString());
    EXPECT_EQ(original.boxes, (QList<CoreBox> { { 3, QStringLiteral("가") } }));
    // The box whose start is "x" is left out and counted under this note's id, so a drop can be
    // traced to its note.
    EXPECT_EQ(ledger.droppedFor(ListParseSite::coreBoxes, QStringLiteral("n-1")), 1);

    // A bad box costs just that box, but a summary that is a number makes the answer unusable as a
    // whole.
    server.backend.on("GET", path, Reply::json(200, R"({"exists":true,"summary_md":7})"));
    EXPECT_THROW(await(server.api->getNoteOriginal(QStringLiteral("n-1"), ledger)), FormatError);
}

TEST_F(ApiServiceLibraryTest, openedTimeMustBeADateTime)
{
    const std::string id = addLecture(completedLecture("열어 볼 강의"));
    // The returned moment must be the one the library stored, not the client's own clock.
    const time::Instant opened = await(server.api->markTaskOpened(QString::fromStdString(id)));
    EXPECT_EQ(time::formatIso(opened).toStdString(), lecture(id).openedAt);

    const std::string path = "/api/v1/tasks/t-1/opened";
    // Missing, null, a number and a text that is no time all end in the same failure with the same
    // message.
    for (const char *reply : { R"({})", R"({"opened_at":null})", R"({"opened_at":5})", R"({"opened_at":"어제"})" }) {
        SCOPED_TRACE(reply);
        server.backend.on("POST", path, Reply::json(200, reply));
        EXPECT_EQ(failureOf<FormatError>(server.api->markTaskOpened(QStringLiteral("t-1"))).message(),
            QStringLiteral("opened_at 응답이 비었어요"));
    }
    server.backend.on("POST", path, Reply::json(200, R"({"opened_at":"2026-03-02T09:00:00+09:00"})"));
    // 09:00 at an offset of +09:00 is 00:00 UTC, so the offset has to be applied when reading.
    EXPECT_EQ(await(server.api->markTaskOpened(QStringLiteral("t-1"))), *time::parseIso(u"2026-03-02T00:00:00Z"));
}

TEST_F(ApiServiceLibraryTest, audioUrlTellsWhetherAskingAgainMayHelp)
{
    const std::string id = addLecture(completedLecture("들을 강의"));
    // The stored lecture has no audio to offer. That comes back as an empty result and not as an
    // exception, with nothing to gain from asking again.
    const AudioUrl unavailable = await(server.api->getAudioUrl(QString::fromStdString(id)));
    EXPECT_FALSE(unavailable.url || unavailable.ext || unavailable.retryable);

    struct Case
    {
        const char *name;
        Reply reply;
        std::optional<QString> url;
        std::optional<QString> ext;
        bool retryable;
    };
    // The server answered in all of these, so none may be asked again. A missing or blank
    // extension becomes "m4a", " ogg " is trimmed to "ogg", and an empty url also discards the
    // extension that came with it.
    const Case cases[] = {
        { "refused", Reply::json(403, R"({"error":"FORBIDDEN"})"), std::nullopt, std::nullopt, false },
        { "blank ext", Reply::json(200, R"({"url":"https://cdn.example/a","ext":"  "})"),
            QStringLiteral("https://cdn.example/a"), QStringLiteral("m4a"), false },
        { "no ext", Reply::json(200, R"({"url":"https://cdn.example/a"})"), QStringLiteral("https://cdn.example/a"),
            QStringLiteral("m4a"), false },
        { "named ext", Reply::json(200, R"({"url":"https://cdn.example/a","ext":" ogg "})"),
            QStringLiteral("https://cdn.example/a"), QStringLiteral("ogg"), false },
        { "empty url", Reply::json(200, R"({"url":"","ext":"ogg"})"), std::nullopt, std::nullopt, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        server.backend.on("GET", "/api/v1/tasks/a-1/audio-url", c.reply);
        const AudioUrl audio = await(server.api->getAudioUrl(QStringLiteral("a-1")));
        EXPECT_EQ(audio.url, c.url);
        EXPECT_EQ(audio.ext, c.ext);
        EXPECT_EQ(audio.retryable, c.retryable);
    }
}

TEST(ApiServiceLibraryOffline, audioUrlWithoutAnyAnswerMayBeAskedAgain)
{
    // A port nobody listens on: every send fails to connect, and the client's retries run on hand-moved time.
    fakebackend::FakeBackend closed;
    // Starting the backend finds a free port; stopping it right after leaves that port with no
    // listener.
    const std::string baseUrl = "http://127.0.0.1:" + std::to_string(closed.start());
    closed.stop();
    // In place before the client is made and asked, so that the waits between its attempts are set
    // on these timers.
    async::ManualTime time;
    test::FakeAuthClient client;
    client.setSession(test::makeSession(QStringLiteral("user-a"), QStringLiteral("t1")));
    auth::AuthClientSlot slot;
    slot.set(&client);
    ForceUpdateGate gate { nullptr };
    // Built from the parts above and not from the signed-in fixture, whose server would answer.
    ApiService api(ApiClient::make({ QUrl(QString::fromStdString(baseUrl)), gate, slot }));

    const auto future = async::toFuture(api.getAudioUrl(QStringLiteral("a-1")));
    // Each turn waits until the call has either ended or set a timer, then jumps exactly to that
    // timer. The waits between attempts thus take no real time, and the loop need not know how
    // many there are.
    while (!future.isFinished()) {
        // The limit of 5 s is real time. It covers the failing connection attempts, which
        // hand-moved timers do not speed up.
        ASSERT_TRUE(test::spinUntil([&] { return future.isFinished() || time.timers.nextDueIn(); }, 5s));
        if (const auto due = time.timers.nextDueIn())
            time.advance(*due);
    }
    const AudioUrl audio = future.result();
    EXPECT_TRUE(audio.retryable);
    EXPECT_FALSE(audio.url || audio.ext);
    // Takes the pointer to the local client out of the slot while the client is still alive.
    slot.set(nullptr);
}

// Every list holds one readable item and three unreadable ones, so one id is kept and three drops
// are counted. A broken item never fails its list, but a missing list fails the read.
TEST_F(ApiServiceLibraryTest, listsLeaveOutUnreadableItemsAndCountThemUnderTheirSite)
{
    using Read = std::function<QCoro::Task<QStringList>(ListParseLedger &)>;
    // Generic, because the three calls return different record types that all have an id.
    const auto ids = [](const auto &records) {
        QStringList read;
        for (const auto &record : records)
            read.append(record.id);
        return read;
    };
    struct Case
    {
        const char *path;
        const char *body;
        // A coroutine made from a lambda reaches its captures through the lambda object, so the
        // table has to outlive the awaits, as it does here.
        Read read;
        ListParseSite site;
        QStringList kept;
    };
    // The bad items differ in kind: something that is no object, a required field missing, and an
    // optional field of the wrong type, such as the folder_id 7. The sort_order 2.0 is a whole
    // number and is accepted.
    const Case cases[] = {
        { "/api/v1/tasks",
            R"({"tasks":[{"id":"t1","created_at":"2026-03-01T00:00:00Z"},5,{"id":"t2"},)"
            R"({"id":"t3","created_at":"2026-03-01T00:00:00Z","folder_id":7}]})",
            [&](ListParseLedger &ledger) -> QCoro::Task<QStringList> {
                const ParsedList<Lecture> read = co_await server.api->getTasks(ledger);
                // The reply reports its own number of drops besides the ledger, so a caller can
                // tell that the list is incomplete without looking there.
                EXPECT_EQ(read.dropped, 3);
                co_return ids(read.items);
            },
            ListParseSite::lectures, { QStringLiteral("t1") } },
        { "/api/v1/tasks/archived", R"({"tasks":[{"id":"a1"},{"id":7},"a2",{"id":"a3","deleted_at":1}]})",
            [&](ListParseLedger &ledger) -> QCoro::Task<QStringList> {
                co_return ids(co_await server.api->getArchivedTasks(ledger));
            },
            ListParseSite::archivedLectures, { QStringLiteral("a1") } },
        { "/api/v1/folders",
            R"({"folders":[{"id":"f1","name":"전공","sort_order":2.0},{"id":"f2"},[],)"
            R"({"id":"f3","name":"교양","category_id":5}]})",
            [&](ListParseLedger &ledger) -> QCoro::Task<QStringList> {
                const ParsedList<FolderRecord> read = co_await server.api->getFolders(ledger);
                EXPECT_EQ(read.dropped, 3);
                co_return ids(read.items);
            },
            ListParseSite::folders, { QStringLiteral("f1") } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        // A new ledger for each case, so the count of 3 belongs to this list alone.
        ListParseLedger ledger;
        server.backend.on("GET", c.path, Reply::json(200, c.body));
        EXPECT_EQ(await(c.read(ledger)), c.kept);
        EXPECT_EQ(ledger.droppedFor(c.site), 3);

        // One body serves all three routes: "tasks" is an object and "folders" a string, so
        // neither is a list.
        server.backend.on("GET", c.path, Reply::json(200, R"({"tasks":{},"folders":"none"})"));
        EXPECT_THROW(await(c.read(ledger)), FormatError) << "a reply without its list fails the whole read";
    }
}

TEST_F(ApiServiceLibraryTest, answersAreReadIntoTheirRecordsAndTheWrongShapeFails)
{
    server.backend.on("GET", "/api/v1/tasks/t-1",
        Reply::json(200,
            R"({"id":"t-1","created_at":"2026-03-01T00:00:00Z","lecture_title":"세포","status":"completed",)"
            R"("page_count":12.0,"updated_at":"2026-03-02T00:00:00Z"})"));
    const Lecture task = await(server.api->getTask(QStringLiteral("t-1")));
    EXPECT_EQ(task.title, QStringLiteral("세포"));
    EXPECT_EQ(task.status, QStringLiteral("completed"));
    // The server's 12.0 is read as the whole number 12.
    EXPECT_EQ(task.pageCount, 12);
    // A lecture without created_at fails when it is asked for by itself, whereas in a list the
    // same lack just drops the item.
    server.backend.on("GET", "/api/v1/tasks/t-1", Reply::json(200, R"({"id":"t-1"})"));
    EXPECT_THROW(await(server.api->getTask(QStringLiteral("t-1"))), ApiValidationException);

    server.backend.on("POST", "/api/v1/folders", Reply::json(200, R"({"id":"f-9"})"));
    EXPECT_EQ(await(server.api->createFolder(QStringLiteral("이름 없는 답"))), std::nullopt)
        << "the folder was made; only its answer is unreadable";
    // The rename itself went through, so an unreadable stamp gives an empty result instead of a
    // failure. The caller then has no base for its next edit.
    server.backend.on("PATCH", "/api/v1/folders/f-1", Reply::json(200, R"({"updated_at":5})"));
    EXPECT_EQ(await(server.api->updateFolder(
                  QStringLiteral("f-1"), QStringLiteral("새 이름"), QStringLiteral("2026-03-02T00:00:00Z"))),
        std::nullopt);

    // Every answer the app reads, or only checks, must be an object.
    const QString id = QStringLiteral("t-2");
    const QString stamp = QStringLiteral("2026-03-02T00:00:00Z");
    ListParseLedger ledger;
    using Call = std::function<QCoro::Task<void>()>;
    // Covers calls that return nothing to the caller too, such as deleteTask: their answer is
    // still checked for its shape.
    const struct
    {
        const char *method;
        const char *path;
        Call call;
    } operations[] = {
        { "GET", "/api/v1/tasks/t-2", [&]() -> QCoro::Task<void> { co_await server.api->getTask(id); } },
        { "GET", "/api/v1/tasks/t-2/result",
            [&]() -> QCoro::Task<void> { co_await server.api->getLectureResult(id); } },
        { "DELETE", "/api/v1/tasks/t-2", [&]() -> QCoro::Task<void> { co_await server.api->deleteTask(id); } },
        { "DELETE", "/api/v1/tasks/t-2/purge", [&]() -> QCoro::Task<void> { co_await server.api->purgeTask(id); } },
        { "PATCH", "/api/v1/tasks/t-2/restore", [&]() -> QCoro::Task<void> { co_await server.api->restoreTask(id); } },
        { "POST", "/api/v1/tasks/t-2/retry", [&]() -> QCoro::Task<void> { co_await server.api->retryTask(id); } },
        { "POST", "/api/v1/tasks/t-2/cancel",
            [&]() -> QCoro::Task<void> { co_await server.api->cancelQueuedTask(id); } },
        { "PUT", "/api/v1/tasks/t-2/folder",
            [&]() -> QCoro::Task<void> { co_await server.api->assignTaskFolder(id, std::nullopt); } },
        { "PATCH", "/api/v1/lectures/t-2",
            [&]() -> QCoro::Task<void> {
                co_await server.api->updateLectureTitle(id, QStringLiteral("제목"), stamp);
            } },
        { "POST", "/api/v1/folders",
            [&]() -> QCoro::Task<void> { co_await server.api->createFolder(QStringLiteral("폴더")); } },
        { "PATCH", "/api/v1/folders/t-2",
            [&]() -> QCoro::Task<void> { co_await server.api->updateFolder(id, QStringLiteral("폴더"), stamp); } },
        { "GET", "/api/v1/sync/initial", [&]() -> QCoro::Task<void> { co_await server.api->getSyncInitial(ledger); } },
        { "POST", "/api/v1/quizzes/t-2/attempts",
            [&]() -> QCoro::Task<void> { co_await server.api->submitQuizAttempt(true, 1, id, QStringLiteral("B")); } },
    };
    for (const auto &operation : operations) {
        SCOPED_TRACE(std::string(operation.method) + " " + operation.path);
        // An empty array is valid JSON with status 200, so the shape of the answer is the one
        // thing left to refuse.
        server.backend.on(operation.method, operation.path, Reply::json(200, "[]"));
        EXPECT_THROW(await(operation.call()), FormatError);
    }
}

TEST_F(ApiServiceLibraryTest, idsThatAreNoPathSegmentAreRefusedBeforeSending)
{
    const time::Instant stamp = *time::parseIso(u"2026-03-02T00:00:00Z");
    ListParseLedger ledger;
    using Call = std::function<QCoro::Task<void>(QString)>;
    // Each lambda takes its id by value, which keeps it alive in the coroutine frame until the
    // call has ended. The names are there for the trace.
    const std::pair<const char *, Call> operations[] = {
        { "getTask", [&](QString id) -> QCoro::Task<void> { co_await server.api->getTask(id); } },
        { "getLectureResult", [&](QString id) -> QCoro::Task<void> { co_await server.api->getLectureResult(id); } },
        { "markTaskOpened", [&](QString id) -> QCoro::Task<void> { co_await server.api->markTaskOpened(id); } },
        { "deleteTask", [&](QString id) -> QCoro::Task<void> { co_await server.api->deleteTask(id); } },
        { "purgeTask", [&](QString id) -> QCoro::Task<void> { co_await server.api->purgeTask(id); } },
        { "restoreTask", [&](QString id) -> QCoro::Task<void> { co_await server.api->restoreTask(id); } },
        { "retryTask", [&](QString id) -> QCoro::Task<void> { co_await server.api->retryTask(id); } },
        { "cancelQueuedTask", [&](QString id) -> QCoro::Task<void> { co_await server.api->cancelQueuedTask(id); } },
        { "assignTaskFolder (task)",
            [&](QString id) -> QCoro::Task<void> { co_await server.api->assignTaskFolder(id, std::nullopt); } },
        { "renameLecture",
            [&](QString id) -> QCoro::Task<void> {
                const QString title = QStringLiteral("이름");
                co_await server.api->renameLecture(id, title);
            } },
        { "updateLectureTitle",
            [&](QString id) -> QCoro::Task<void> {
                const QString title = QStringLiteral("이름");
                const QString base = QStringLiteral("2026-03-02T00:00:00Z");
                co_await server.api->updateLectureTitle(id, title, base);
            } },
        { "updateFolder",
            [&](QString id) -> QCoro::Task<void> {
                const QString name = QStringLiteral("폴더");
                const QString base = QStringLiteral("2026-03-02T00:00:00Z");
                co_await server.api->updateFolder(id, name, base);
            } },
        { "deleteFolder", [&](QString id) -> QCoro::Task<void> { co_await server.api->deleteFolder(id); } },
        { "updateNote", [&](QString id) -> QCoro::Task<void> { co_await server.api->updateNote(id, stamp); } },
        { "getNoteOriginal",
            [&](QString id) -> QCoro::Task<void> { co_await server.api->getNoteOriginal(id, ledger); } },
        { "getAudioUrl", [&](QString id) -> QCoro::Task<void> { co_await server.api->getAudioUrl(id); } },
    };
    for (const auto &[name, call] : operations) {
        // An empty id would leave a gap in the path, and "." and ".." are dot segments that URL
        // handling resolves away, so a call such as a DELETE could end up at another route.
        for (const QString id : { QString(), QStringLiteral("."), QStringLiteral("..") }) {
            SCOPED_TRACE(std::string(name) + " with \"" + id.toStdString() + "\"");
            // This includes getAudioUrl, which turns a refusal by the server into an empty result
            // but still throws for an unusable id.
            EXPECT_THROW(await(call(id)), std::invalid_argument);
        }
    }
    // Checked once after all the calls; a single request sent by one of them would show here.
    EXPECT_TRUE(server.backend.requests().empty());

    // An id with a slash stays one segment, so it names no other route.
    EXPECT_EQ(failureOf<http::RequestFailure>(server.api->deleteTask(QStringLiteral("a/purge"))).status(), 404);
    EXPECT_EQ(sent("DELETE", "/api/v1/tasks/a%2Fpurge").size(), 1u);
    EXPECT_EQ(server.library.requestCount("DELETE", "/api/v1/tasks/:taskId/purge"), 0);
}

// Follows two lectures through the library's states. Each step relies on the one before it, so the
// order of the calls cannot be changed freely.
TEST_F(ApiServiceLibraryTest, trashFoldersAndRetriesFollowTheLibrary)
{
    const std::string folderId = server.library.addFolder(server.user, { {}, "없앨 폴더", false, 1, {} });
    // The default folder, told by the true flag. It takes in the lectures of deleted folders and
    // cannot be deleted itself.
    const std::string defaultId = server.library.addFolder(server.user, { {}, "강의함", true, 0, {} });
    FakeTask failed;
    failed.status = "failed";
    failed.folderId = folderId;
    const std::string failedId = addLecture(failed);
    const std::string doneId = addLecture(completedLecture("다 된 강의"));
    const QString done = QString::fromStdString(doneId);

    ListParseLedger ledger;
    // Gives sets, so the comparisons do not depend on the order of the lists.
    const auto idsOf = [](const auto &lectures) {
        std::set<std::string> ids;
        for (const auto &lecture : lectures)
            ids.insert(lecture.id.toStdString());
        return ids;
    };
    await(server.api->deleteTask(done));
    EXPECT_EQ(idsOf(await(server.api->getTasks(ledger)).items), std::set<std::string> { failedId });
    EXPECT_EQ(idsOf(await(server.api->getArchivedTasks(ledger))), std::set<std::string> { doneId });
    // A lecture in the trash no longer counts as a live one, so deleting it again finds nothing.
    EXPECT_EQ(failureOf<http::RequestFailure>(server.api->deleteTask(done)).status(), 404);
    await(server.api->restoreTask(done));
    // Purging works from the trash alone. The lecture was just restored, so it is refused and has
    // to be deleted once more first.
    EXPECT_EQ(failureOf<http::RequestFailure>(server.api->purgeTask(done)).status(), 409);
    await(server.api->deleteTask(done));
    await(server.api->purgeTask(done));
    EXPECT_EQ(failureOf<http::RequestFailure>(server.api->getTask(done)).status(), 404);

    // A retry puts the failed lecture back in the queue, which is what makes it possible to cancel
    // it.
    await(server.api->retryTask(QString::fromStdString(failedId)));
    EXPECT_EQ(lecture(failedId).status, "queued");
    await(server.api->cancelQueuedTask(QString::fromStdString(failedId)));
    EXPECT_EQ(lecture(failedId).status, "canceled");
    // A canceled lecture cannot be retried; the failed one could.
    EXPECT_EQ(failureOf<http::RequestFailure>(server.api->retryTask(QString::fromStdString(failedId))).status(), 409);

    const std::optional<FolderRecord> made = await(server.api->createFolder(QStringLiteral("새 폴더")));
    ASSERT_TRUE(made);
    EXPECT_EQ(made->name, QStringLiteral("새 폴더"));
    // The two folders from the start and the one just made.
    EXPECT_EQ(await(server.api->getFolders(ledger)).items.size(), 3);
    await(server.api->deleteFolder(QString::fromStdString(folderId)));
    // The lecture survives its folder and moves to the default one.
    EXPECT_EQ(lecture(failedId).folderId, defaultId);
    EXPECT_EQ(
        failureOf<http::RequestFailure>(server.api->deleteFolder(QString::fromStdString(defaultId))).status(), 409);
    // Two folders are left, and the new one comes second, after the default folder.
    EXPECT_EQ(await(server.api->getFolders(ledger)).items.at(1).id, made->id);
    // All these lists were read without leaving an item out, so the counts above are the true
    // ones.
    EXPECT_TRUE(ledger.dropped().isEmpty());
}

TEST_F(ApiServiceLibraryTest, demoLibraryIsPagedThroughTheInitialSyncByItsCursors)
{
    fakebackend::seedDemoLibrary(server.library, server.user);
    // Makes the library hand out small pages although the client asks for up to 50, so the cursors
    // really get used.
    server.library.setSyncPageSize(5);
    const QRegularExpression uuid(QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$"));

    ListParseLedger ledger;
    std::set<QString> synced;
    // Empty for the first request; afterwards it holds the cursor of the reply before.
    std::optional<QString> cursor;
    int pages = 0;
    while (true) {
        const InitialSyncReply reply = await(server.api->getSyncInitial(ledger, cursor));
        ++pages;
        // Folders come with the first page and with no later one, so a reader must not take their
        // absence for their removal.
        EXPECT_EQ(!reply.page.folders.isEmpty(), pages == 1);
        for (const SyncedLecture &item : reply.page.lectures) {
            const QString id = *item.lecture.serverId;
            EXPECT_TRUE(uuid.match(id).hasMatch()) << id.toStdString();
            // insert reports whether the id is new, so a lecture that two pages both list is
            // caught at once.
            EXPECT_TRUE(synced.insert(id).second) << "listed twice: " << id.toStdString();
        }
        // The reply's paging is taken through its check before the cursor is followed; a reply
        // without a next cursor ends the loop.
        const InitialSyncPaging paging = reply.checkedPaging();
        if (!paging.nextCursor)
            break;
        cursor = paging.nextCursor;
    }
    const QList<Lecture> listed = await(server.api->getTasks(ledger)).items;
    const QList<ArchivedLecture> trashed = await(server.api->getArchivedTasks(ledger));
    // 18 lectures at 5 a page: 5 + 5 + 5 + 3.
    EXPECT_EQ(pages, 4);
    // The sync and the plain list must agree on the number of lectures. The one in the trash is in
    // neither, which makes 18 + 1 = 19 in all.
    EXPECT_EQ(synced.size(), size_t(listed.size()));
    EXPECT_EQ(listed.size() + trashed.size(), 19);
    EXPECT_EQ(trashed.size(), 1);

    // A multiset, because lectures share statuses and the loop below asks how often each one
    // occurs.
    std::multiset<QString> statuses;
    int pdfs = 0;
    int videos = 0;
    for (const Lecture &task : listed) {
        statuses.insert(task.status);
        // A book is told by its source type; its page count comes with it.
        pdfs += task.isBook() && task.pageCount;
        // A video lecture carries its link.
        videos += task.isYoutube() && task.sourceUrl && task.sourceUrl->startsWith(QStringLiteral("https://"));
    }
    // The demo data must show at least one lecture in each of these states; how many there are is
    // left open.
    for (const char *status : { "completed", "processing", "queued", "failed" })
        EXPECT_GE(statuses.count(status), 1u) << status;
    EXPECT_EQ(pdfs, 1);
    EXPECT_EQ(videos, 1);

    const QList<FolderRecord> folders = await(server.api->getFolders(ledger)).items;
    // Stops here on a wrong number, since the first folder is read by index next.
    ASSERT_EQ(folders.size(), 3);
    EXPECT_EQ(folders.at(0).id, QString::fromLatin1(fakebackend::demoDefaultFolderId));
    EXPECT_TRUE(folders.at(0).isDefault);
    for (const Lecture &task : listed) {
        // Only a completed lecture is asked for its result.
        if (task.status == u"completed") {
            const LectureResult result = await(server.api->getLectureResult(task.id));
            // The transcript arrives as JSON text inside the result and has to be parsed once
            // more. A text that is no object gives an empty one here, and the check on its
            // segments then fails.
            const QJsonObject transcripts = QJsonDocument::fromJson(result.scriptJson.toUtf8()).object();
            EXPECT_FALSE(transcripts.value("segments").toArray().isEmpty()) << task.id.toStdString();
        }
    }
    EXPECT_TRUE(ledger.dropped().isEmpty()) << "the demo library reads without a drop";
}

} // namespace
} // namespace tavoni

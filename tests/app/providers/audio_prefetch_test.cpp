/*
 * Checks which lectures a prefetch pass downloads, what it leaves on disk and which events it
 * reports. A test fills the fixture's fields, such as the candidates, links, battery and stream
 * registry, runs a pass, then compares the cache folder and the requests the fake backend
 * recorded. The service gets at those fields through the pointers and callbacks of parts(), so a
 * change made between passes, or in the middle of one, reaches it without building it again.
 */
#include "app/core/account_boundary.h"
#include "app/providers/audio/audio_prefetch_service.h"
#include "app/providers/audio/audio_stream_registry.h"
#include "app/services/audio/audio_prefetch_download.h"
#include "app/services/audio/caching_audio_source.h"
#include "app/services/session/purged_lectures.h"
#include "app/shell/battery_service.h"
#include "platform/async/spawn.h"
#include "platform/time/clock.h"
#include "platform/time/iso8601.h"
#include "tests/app/providers/audio_test_parts.h"
#include "tests/app/services/library/signed_in_library.h"
#include "tests/doubles/manual_account_boundary.h"
#include "tests/doubles/memory_preferences.h"
#include "tests/fakebackend/fake_account_routes.h"
#include "tests/fakebackend/fake_audio_files.h"
#include "tests/support/event_loop.h"
#include "tests/support/qt_printers.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <stdexcept>

namespace tavoni {
namespace {

using namespace std::chrono_literals;

const char *const audioUrlRoute = "/api/v1/tasks/:taskId/audio-url";
const char *const reportRoute = "/api/v1/metrics/prefetch-batch";
// 48 KiB is 49152 bytes. A server held to 16 KiB per second needs about three seconds for it, long
// enough for a test to step in halfway.
constexpr std::size_t audioBytes = 48 * 1024;

/// A battery the test sets; none reads as "no battery", `unreadable` as a service that fails.
class HandBattery final : public BatteryService
{
public:
    QCoro::Task<std::optional<BatteryStatus>> status() override
    {
        // The body is a coroutine, so the exception is kept in the returned task and surfaces
        // where that task is awaited, not at the call.
        if (unreadable)
            throw std::runtime_error("no answer");
        // co_return may move out of what it names, so it gets a local copy and the member keeps
        // its value for the next pass.
        std::optional<BatteryStatus> now = battery;
        co_return now;
    }
    std::optional<BatteryStatus> battery;
    bool unreadable = false;
};

// The prefetch over the app's backend service against the fake library on 127.0.0.1, which hands out links to
// audio files it serves itself and takes the reports; cache files in a temporary folder.
class AudioPrefetchTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The account is set before the boundary is installed, and the service is built last, so
        // it starts with a signed-in account in place.
        boundary.setAccountId(QString::fromStdString(server->user));
        setAccountBoundary(&boundary);
        prefetch = std::make_unique<AudioPrefetchService>(parts());
    }
    void TearDown() override
    {
        // The service goes first, while the boundary is still installed. The boundary is then
        // uninstalled, because it is a member of this fixture and dies with it.
        prefetch.reset();
        setAccountBoundary(nullptr);
    }

    AudioPrefetchService::Parts parts()
    {
        // These are borrowed pointers and callbacks that capture the fixture, so the fixture's
        // members must outlive the service built from them.
        AudioPrefetchService::Parts parts;
        parts.api = server->api.get();
        parts.storage = &storage;
        parts.registry = &registry;
        parts.links = &links;
        parts.battery = &battery;
        parts.preferences = &preferences;
        parts.candidates = [this]() -> QCoro::Task<QStringList> {
            QStringList now = candidates;
            co_return now;
        };
        parts.isBook = [this](const QString &id) { return books.contains(id); };
        // The id is taken by value because a coroutine's parameters live in its frame, while a
        // reference could dangle once the caller has moved on.
        parts.playedWithin7d = [this](QString id) -> QCoro::Task<bool> {
            const bool played = playedLately.contains(id);
            co_return played;
        };
        return parts;
    }

    /// A completed lecture whose audio the fake serves, listed as a candidate.
    QString addLecture(const std::string &id, fakebackend::AudioServing serving = {})
    {
        // Candidates keep the order in which they are added, and the tests expect the events of a
        // report in that same order.
        candidates.append(QString::fromStdString(id));
        return test::addServedLecture(*server, files, id, audioBytes, serving);
    }

    // Must match the path FolderAudioStorage::fileForSave builds from the id and the extension;
    // otherwise the checks look at a file nobody writes.
    QString cacheFileOf(const QString &id) const { return QDir(storage.folder.path()).filePath(id + ".m4a"); }
    // QFileInfo gives size 0 for a file that does not exist, so this one comparison turns down
    // both a missing and a shortened file.
    bool cached(const QString &id) const { return QFileInfo(cacheFileOf(id)).size() == qint64(audioBytes); }
    /// Whatever the prefetch may have left of `id` in the cache folder.
    QStringList leftovers(const QString &id) const
    {
        // The dot closes the id: "t-case-1.*" does not match "t-case-13.m4a". Part files are found
        // too, as long as their names begin with the id and a dot.
        return QDir(storage.folder.path()).entryList({ id + ".*" }, QDir::Files);
    }

    void runTick()
    {
        QCoro::Task<void> ticking = prefetch->tick();
        test::await(std::move(ticking));
    }
    /// Starts a pass and waits until the download of `id` wrote its first bytes.
    std::shared_ptr<bool> tickUntilDownloading(const QString &id)
    {
        // The flag is shared with the spawned coroutine, which may still be running when a failed
        // assertion has already ended the test body.
        auto done = std::make_shared<bool>(false);
        // The lambda captures nothing and takes its state as parameters. Those move into the
        // coroutine frame, whereas captures would be lost with the closure when this function
        // returns.
        auto run = [](QCoro::Task<void> work, std::shared_ptr<bool> flag) -> QCoro::Task<void> {
            co_await std::move(work);
            *flag = true;
        };
        async::spawn(run(prefetch->tick(), done), QStringLiteral("[test] "));
        // Needs a lecture that is served slowly. A quick download could finish, and its part file
        // be gone, between two looks.
        EXPECT_TRUE(test::spinUntil([&] { return QFileInfo(prefetchPartFileOf(cacheFileOf(id))).size() > 0; }));
        return done;
    }

    int urlRequests() const { return server->library.requestCount("GET", audioUrlRoute); }
    /// The events of every report the backend took, in order.
    QList<QJsonArray> reports() const
    {
        // A report the backend answered with an injected fault is listed as well, so the index
        // counts attempts, not successes.
        QList<QJsonArray> sent;
        for (const fakebackend::RecordedRequest &request : server->backend.requests())
            if (request.method == "POST" && request.path == reportRoute)
                sent.append(QJsonDocument::fromJson(QByteArray::fromStdString(request.body))
                                .object()
                                .value("events")
                                .toArray());
        return sent;
    }
    static QStringList idsOf(const QJsonArray &events)
    {
        QStringList ids;
        for (const QJsonValue &event : events)
            ids.append(event.toObject().value("task_id").toString());
        return ids;
    }

    ManualAccountBoundary boundary;
    // Declared before the routes and files below, which are built from its backend and must be
    // destroyed before it.
    std::unique_ptr<test::SignedInLibrary> server = std::make_unique<test::SignedInLibrary>();
    fakebackend::FakeAccountRoutes accountRoutes { server->backend, server->service };
    fakebackend::FakeAudioFiles files { server->backend };
    test::FolderAudioStorage storage;
    AudioStreamRegistry registry;
    test::HandLinks links;
    HandBattery battery;
    prefs::MemoryPreferences preferences;
    QStringList candidates;
    QSet<QString> books;
    QSet<QString> playedLately;
    // Declared last, so it is also destroyed before everything it borrows if TearDown did not get
    // to reset it.
    std::unique_ptr<AudioPrefetchService> prefetch;
};

TEST_F(AudioPrefetchTest, DownloadsEachCandidateOnceAndReportsThemInOneBatch)
{
    const QString first = addLecture("t-first");
    const QString second = addLecture("t-second");
    playedLately.insert(second);

    runTick();

    EXPECT_TRUE(cached(first));
    EXPECT_TRUE(cached(second));
    // The finished file is the only one left, so the part file is gone after a successful
    // download.
    EXPECT_EQ(leftovers(first), QStringList { first + ".m4a" });
    EXPECT_FALSE(files.sawAuthorization());
    const QList<QJsonArray> sent = reports();
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(idsOf(sent[0]), QStringList({ first, second }));
    // Index 1 is the second lecture, the one put into playedLately; index 0 serves as the
    // counterexample further down.
    const QJsonObject event = sent[0][1].toObject();
    EXPECT_EQ(event.value("size_bytes").toInteger(), qint64(audioBytes));
    EXPECT_TRUE(event.value("was_played_within_7d").toBool());
    EXPECT_FALSE(sent[0][0].toObject().value("was_played_within_7d").toBool());
    EXPECT_TRUE(time::parseIso(event.value("prefetched_at").toString()));

    // Local now: the next pass asks nothing and reports nothing.
    storage.local.insert(first, cacheFileOf(first));
    // FolderAudioStorage::resolve answers from this map alone, so a downloaded file counts as
    // local only once it is entered here. The candidates stay the same for the next pass.
    storage.local.insert(second, cacheFileOf(second));
    const int asked = urlRequests();
    runTick();
    EXPECT_EQ(urlRequests(), asked);
    EXPECT_EQ(reports().size(), 1);
}

TEST_F(AudioPrefetchTest, RunsOnlyOnAnAllowedLinkAndEnoughBattery)
{
    using R = ConnectivityResult;
    struct Case
    {
        const char *name;
        ConnectivityResults links;
        bool metered;
        bool cellularAllowed;
        std::optional<BatteryStatus> battery;
        bool unreadable;
        bool downloads;
    };
    // The two levels sit on either side of the limit: without a charger 60 is enough and 59 is
    // not.
    const BatteryStatus at59 { .charging = false, .level = 59 };
    const BatteryStatus at60 { .charging = false, .level = 60 };
    const BatteryStatus charging { .charging = true, .level = 10 };
    // Wifi passes, mobile needs the cellular setting, and ethernet and vpn need it only when
    // metered. The setting does not help when there is no link. An absent battery does not block a
    // pass, and neither does an unreadable one: its row holds 59, which would block if it could be
    // read.
    const Case cases[] = {
        { "wifi", { R::wifi }, false, false, std::nullopt, false, true },
        { "mobile", { R::mobile }, false, false, std::nullopt, false, false },
        { "mobile allowed", { R::mobile }, false, true, std::nullopt, false, true },
        { "ethernet", { R::ethernet }, false, false, std::nullopt, false, true },
        { "metered ethernet", { R::ethernet }, true, false, std::nullopt, false, false },
        { "vpn", { R::vpn }, false, false, std::nullopt, false, true },
        { "metered vpn", { R::vpn }, true, false, std::nullopt, false, false },
        { "metered vpn allowed", { R::vpn }, true, true, std::nullopt, false, true },
        { "no link", { R::none }, false, true, std::nullopt, false, false },
        { "battery 59", { R::wifi }, false, false, at59, false, false },
        { "battery 60", { R::wifi }, false, false, at60, false, true },
        { "charging at 10", { R::wifi }, false, false, charging, false, true },
        { "battery unreadable", { R::wifi }, false, false, at59, true, true },
    };
    int serial = 0;
    for (const Case &c : cases) {
        candidates.clear();
        // Each row gets its own id, since files of earlier rows stay in the folder and would
        // satisfy cached().
        const QString id = addLecture("t-case-" + std::to_string(++serial));
        links.results = c.links;
        links.metered = c.metered;
        preferences.setBool(AudioPrefetchService::cellularKey, c.cellularAllowed);
        battery.battery = c.battery;
        battery.unreadable = c.unreadable;
        const int asked = urlRequests();

        runTick();

        EXPECT_EQ(cached(id), c.downloads) << c.name;
        // A refused pass stops before it asks for a link, not just before the download.
        EXPECT_EQ(urlRequests() > asked, c.downloads) << c.name;
    }
}

TEST_F(AudioPrefetchTest, LocalAudioBooksAndAnEmptyListCostNoRequest)
{
    // Counts requests of every kind, so a stray report would show up as well as a link request.
    const std::size_t before = server->backend.requests().size();
    runTick();
    EXPECT_EQ(server->backend.requests().size(), before);

    const QString local = addLecture("t-local");
    // The path need not exist: the lecture is local because resolve returns something for it.
    storage.local.insert(local, QStringLiteral("/somewhere/t-local.m4a"));
    const QString book = addLecture("t-book");
    books.insert(book);
    runTick();
    EXPECT_EQ(server->backend.requests().size(), before);
    EXPECT_TRUE(leftovers(book).isEmpty());
}

TEST_F(AudioPrefetchTest, LeavesALectureToAStreamThatStartedLately)
{
    struct Case
    {
        const char *name;
        std::chrono::seconds startedAgo;
        bool streamStillWriting;
        bool downloads;
    };
    // A start 10 s ago holds the prefetch back even without a file. After 180 s only a stream part
    // file on disk still does; without one the entry is stale and the lecture is downloaded.
    const Case cases[] = {
        { "stream started 10 s ago", 10s, false, false },
        { "stream writing since 3 min", 180s, true, false },
        { "stale entry", 180s, false, true },
    };
    int serial = 0;
    for (const Case &c : cases) {
        candidates.clear();
        const QString id = addLecture("t-stream-" + std::to_string(++serial));
        // The start is dated back from the app's clock, so the test need not wait three minutes.
        registry.started(id, time::clock().now() - c.startedAgo);
        const QString streamPart = CachingAudioSource::partFileOf(cacheFileOf(id));
        if (c.streamStillWriting) {
            QFile part(streamPart);
            ASSERT_TRUE(part.open(QIODevice::WriteOnly));
            part.write("0123");
        }

        runTick();

        EXPECT_EQ(cached(id), c.downloads) << c.name;
        // Downloading past a stale entry also removes it from the registry, while an entry that
        // held the prefetch back stays.
        EXPECT_EQ(registry.since(id).has_value(), !c.downloads) << c.name;
        EXPECT_FALSE(QFile::exists(prefetchPartFileOf(cacheFileOf(id)))) << c.name;
        if (c.streamStillWriting) {
            EXPECT_TRUE(QFile::exists(streamPart)) << "the stream's own file is left alone";
        }
    }
    // Three passes give one report, because a pass without downloads sends none. The size is
    // checked first, so an empty list is not indexed.
    EXPECT_TRUE(reports().size() == 1 && idsOf(reports()[0]) == QStringList { "t-stream-3" });
}

TEST_F(AudioPrefetchTest, AShortOrFailedDownloadLeavesNoFileAndNoEvent)
{
    // The server stops after 24576 of the 49152 bytes.
    const QString cut = addLecture("t-cut", { .cutAt = audioBytes / 2 });
    // Added by hand because addLecture would also register a file; here the task points to a path
    // that was not added to the fake's files.
    server->library.addTask(server->user, [] {
        fakebackend::FakeTask task;
        task.id = "t-missing";
        task.status = "completed";
        task.createdAt = "2026-03-01T00:00:00Z";
        task.audioPath = "/media/nothing-here.m4a";
        return task;
    }());
    candidates.append("t-missing");
    // Last in the list, so its download shows that the two failures before it did not end the
    // pass.
    const QString fine = addLecture("t-fine");

    runTick();

    EXPECT_TRUE(leftovers(cut).isEmpty());
    EXPECT_TRUE(leftovers("t-missing").isEmpty());
    EXPECT_TRUE(cached(fine));
    ASSERT_EQ(reports().size(), 1);
    EXPECT_EQ(idsOf(reports()[0]), QStringList { fine });
}

TEST_F(AudioPrefetchTest, ADownloadIsAbandonedWhenItsLectureIsNoLongerFree)
{
    enum class Happening { streamStarts, purged, signedOut };
    const std::pair<const char *, Happening> cases[] = {
        { "playback starts streaming it", Happening::streamStarts },
        { "it is purged", Happening::purged },
        { "the account signs out", Happening::signedOut },
    };
    int serial = 0;
    for (const auto &[name, happening] : cases) {
        candidates.clear();
        // Set again for each row, because a row may sign the account out.
        boundary.setAccountId(QString::fromStdString(server->user));
        // 49152 bytes at 16384 per second last about three seconds, which covers the extra tick
        // and the interruption below.
        const QString id = addLecture("t-busy-" + std::to_string(++serial), { .bytesPerSecond = 16 * 1024 });
        const QString next = addLecture("t-next-" + std::to_string(serial));
        const std::shared_ptr<bool> done = tickUntilDownloading(id);

        // One pass at a time: a tick meanwhile does nothing.
        const int asked = urlRequests();
        runTick();
        EXPECT_EQ(urlRequests(), asked) << name;

        switch (happening) {
        case Happening::streamStarts:
            // No stream part file is written here: a fresh registry entry is enough to stop a
            // running download.
            registry.started(id, time::clock().now());
            break;
        case Happening::purged:
            // The mark is set through a static call, not on a fixture member, so the serial number
            // in the id keeps it from touching the other rows.
            PurgedLectures::mark(id);
            break;
        case Happening::signedOut:
            boundary.openBoundary();
            boundary.setAccountId(std::nullopt);
            break;
        }
        // The pass was spawned, not awaited, so its end has to be seen before the folder is
        // checked.
        ASSERT_TRUE(test::spinUntil([&] { return *done; })) << name;
        EXPECT_TRUE(leftovers(id).isEmpty()) << name;
        EXPECT_EQ(cached(next), happening != Happening::signedOut)
            << name << ": the pass goes on only for the same account";
    }
    // The first two rows each report only their "t-next" lecture. The signed-out row sends
    // nothing.
    EXPECT_EQ(reports().size(), 2);
    for (const QJsonArray &events : reports())
        EXPECT_EQ(events.size(), 1);
}

TEST_F(AudioPrefetchTest, AFailedReportGoesWithTheNextOneButNeverUnderAnotherAccount)
{
    // Faults hit the first and third report, counted from 1; the second and fourth go through.
    server->backend.setFaults(fakebackend::FaultScenario().at(
        "POST", reportRoute, { 1, 3 }, fakebackend::Fault::withStatus(400, "INVALID_BODY")));
    addLecture("t-a");
    runTick();
    candidates.clear();
    addLecture("t-b");
    runTick();
    ASSERT_EQ(reports().size(), 2);
    // "t-a" is no longer a candidate in the second pass, so its event was kept from the refused
    // report, and it goes ahead of the new one.
    EXPECT_EQ(idsOf(reports()[1]), QStringList({ "t-a", "t-b" }));

    // The third report fails; the account then changes and its event is never sent.
    candidates.clear();
    addLecture("t-c");
    runTick();
    boundary.openBoundary();
    boundary.setAccountId(QStringLiteral("someone-else"));
    candidates.clear();
    addLecture("t-d");
    runTick();
    ASSERT_EQ(reports().size(), 4);
    // The fourth report would read "t-c", "t-d" if kept events survived the change of account.
    EXPECT_EQ(idsOf(reports()[3]), QStringList { "t-d" });
}

TEST_F(AudioPrefetchTest, StartRunsAPassAtOnceAndStopEndsTheTicking)
{
    addLecture("t-soon");
    prefetch->start();
    EXPECT_TRUE(prefetch->isRunning());
    // start() returns before its pass is done, so the test spins until the report, which follows
    // the download, has arrived.
    EXPECT_TRUE(test::spinUntil([&] { return reports().size() == 1; }));
    prefetch->stop();
    EXPECT_FALSE(prefetch->isRunning());
}

} // namespace
} // namespace tavoni

/*
 * Exercises audio loading and playback control: asking for a link with retries, streaming through
 * the relay into a cache file, the network rule, the player's status and the merging of seeks. The
 * fixture puts a scripted media player, a temporary storage folder and settable links into the
 * container, and leaves HTTP to the fake server. A test uses start() when it has to act while a
 * load is under way and finish() when the load should simply end. Results are then checked against
 * request counts, files on disk and the calls the player recorded. Two table tests cover pure
 * decisions without the fixture.
 */
#include "app/core/account_boundary.h"
#include "app/providers/audio/audio_fetch_settings.h"
#include "app/providers/audio/audio_providers.h"
#include "app/providers/audio/audio_stream_registry.h"
#include "app/services/api/api_client.h"
#include "app/services/audio/audio_storage.h"
#include "platform/async/spawn.h"
#include "platform/state/container.h"
#include "tests/app/providers/audio_test_parts.h"
#include "tests/app/services/audio/fake_audio_player.h"
#include "tests/app/services/library/signed_in_library.h"
#include "tests/doubles/manual_account_boundary.h"
#include "tests/doubles/manual_timers.h"
#include "tests/fakebackend/fake_audio_files.h"
#include "tests/support/event_loop.h"
#include "tests/support/qt_printers.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tavoni {
namespace {

using namespace std::chrono_literals;
using std::chrono::milliseconds;

// Counting by this pattern takes all lectures together, so a test with two lectures sees one sum.
const char *const audioUrlRoute = "/api/v1/tasks/:taskId/audio-url";

// The one player over a scripted media player, the app's backend service against the fake library on 127.0.0.1
// serving the lectures' audio, the real caching source and relay, and hand-moved time for the back-off.
class AudioNotifierTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        boundary.setAccountId(QString::fromStdString(server->user));
        setAccountBoundary(&boundary);
        state::Overrides overrides;
        // storage and links are lent to the container, not given to it, so these fixture members
        // have to stay alive until TearDown has reset it.
        players.addTo(overrides)
            .with(apiServiceProvider,
                [this](state::Ref &) {
                    return new ApiService(ApiClient::make(
                        { QUrl(QString::fromStdString(server->backend.baseUrl())), server->gate, server->clientSlot }));
                })
            .with(audioStorageProvider,
                [this](state::Ref &) { return state::Service<AudioStorage>::borrowing(&storage); })
            .with(connectivityClientProvider,
                [this](state::Ref &) { return state::Service<ConnectivityClient>::borrowing(&links); })
            .with(audioFetchSettingsProvider, [this](state::Ref &) {
                return new state::Service<AudioFetchSettings>(std::make_unique<AudioFetchSettings>(&links, nullptr));
            });
        container = std::make_unique<state::Container>(std::move(overrides));
        // Listening here already builds the notifier. A test that wants to script a player from
        // its making has to drop this listener, invalidate and listen again.
        audio = container->listen(audioProvider);
    }

    void TearDown() override
    {
        // The listener goes before its container. The server is not reset here: it is a member
        // declared ahead of the container and is destroyed with the fixture, when the container is
        // already gone.
        audio = {};
        container.reset();
        setAccountBoundary(nullptr);
    }

    /// A completed lecture whose audio the fake serves.
    QString addLecture(const std::string &id, fakebackend::AudioServing serving = {})
    {
        // Each lecture is 64 KiB, which turns a serving rate into a duration: 32 KiB/s takes two
        // seconds, 16 KiB/s four, 128 KiB/s half a second.
        return test::addServedLecture(*server, files, id, 64 * 1024, serving);
    }

    /// Starts `task` without waiting; the flag turns true when it has ended.
    static std::shared_ptr<bool> start(QCoro::Task<void> task)
    {
        auto done = std::make_shared<bool>(false);
        // The coroutine takes the task and the flag as parameters, which live in its frame.
        // Captures would live in the lambda object, which is gone when start() returns while the
        // work may still be suspended.
        auto run = [](QCoro::Task<void> work, std::shared_ptr<bool> flag) -> QCoro::Task<void> {
            co_await std::move(work);
            *flag = true;
        };
        async::spawn(run(std::move(task), done), QStringLiteral("[test] "));
        return done;
    }

    /// Runs `task` to its end, moving hand time only across pauses of at most two seconds (the back-off), never
    /// into the time-outs of a request under way.
    void finish(QCoro::Task<void> task)
    {
        const std::shared_ptr<bool> done = start(std::move(task));
        // With no timer due within two seconds the clock stands still, and progress comes from
        // real traffic on the event loop alone.
        EXPECT_TRUE(test::spinUntil([&] {
            if (const std::optional<std::chrono::microseconds> due = time.timers.nextDueIn(); due && *due <= 2s)
                time.advance(*due);
            return *done;
        }));
    }

    void settleSeeks()
    {
        // The future is asked for anew on each turn, so a seek sent after an earlier one is waited
        // for as well.
        EXPECT_TRUE(test::spinUntil([&] { return audio->seekSettled().isFinished(); }));
    }

    int urlRequests() const { return server->library.requestCount("GET", audioUrlRoute); }
    // This is the newest player made, so a reference taken before the notifier is rebuilt points
    // to the older one.
    test::FakeAudioPlayer &player() const { return *players.last(); }

    // Members are destroyed in reverse order, so the hand-moved time and the boundary outlast the
    // server and the container. files is built from server->backend and has to stay below server.
    async::ManualTime time;
    ManualAccountBoundary boundary;
    std::unique_ptr<test::SignedInLibrary> server = std::make_unique<test::SignedInLibrary>();
    fakebackend::FakeAudioFiles files { server->backend };
    test::FakeAudioPlayers players;
    test::FolderAudioStorage storage;
    test::HandLinks links;
    std::unique_ptr<state::Container> container;
    state::Listener<AudioNotifier> audio;
};

TEST_F(AudioNotifierTest, AStreamLoadsThroughTheRelayAndIsCachedForTheNextPlay)
{
    // Paced to two seconds, so the relay is still filling the cache when the registry is looked at.
    const QString id = addLecture("lecture-stream", { .bytesPerSecond = 32 * 1024 });
    // The load ends once the player has opened the stream, not once the download is complete,
    // which is why the registry still knows the lecture below.
    finish(audio->loadFromServer(id));
    EXPECT_TRUE(audio->isLoaded());
    EXPECT_TRUE(audio->hasLoadedTask(id));
    ASSERT_EQ(player().opened().size(), 1);
    EXPECT_EQ(player().opened().front().host(), QStringLiteral("127.0.0.1"));
    EXPECT_TRUE(container->read(audioStreamRegistryProvider)->get()->since(id));

    const QString cache = QDir(storage.folder.path()).filePath(id + QStringLiteral(".m4a"));
    // The file appears under its final name, and the registry then forgets the lecture; both
    // happen in real time, so each is waited for.
    EXPECT_TRUE(test::spinUntil([&] { return QFile::exists(cache); }));
    EXPECT_TRUE(test::spinUntil([&] { return !container->read(audioStreamRegistryProvider)->get()->since(id); }));
    EXPECT_FALSE(files.sawAuthorization());

    // Past the link's life only the complete cache keeps the lecture loaded.
    time.clock.advance(6600s);
    // 6600 s is the first moment at which a link no longer counts as alive. The answer turns false
    // as soon as the file is removed, so hasLoadedTask depends on the disk and not on a remembered
    // result.
    EXPECT_TRUE(audio->hasLoadedTask(id));
    QFile::remove(cache);
    EXPECT_FALSE(audio->hasLoadedTask(id));
}

TEST_F(AudioNotifierTest, ALaterLoadWinsAndTheEarlierAnswerIsDropped)
{
    const QString first = addLecture("lecture-first");
    const QString second = addLecture("lecture-second");
    // Only the first link request is slowed, by 400 ms of real time, so the second load can
    // overtake it.
    server->backend.setFaults(
        fakebackend::FaultScenario().at("GET", audioUrlRoute, { 1 }, fakebackend::Fault::slowHead(milliseconds(400))));
    const std::shared_ptr<bool> firstDone = start(audio->loadFromServer(first));
    // Waiting until the server has the first request makes sure the slow answer goes to the first
    // lecture and not to the second.
    EXPECT_TRUE(test::spinUntil([&] { return urlRequests() == 1; }));
    finish(audio->loadFromServer(second));
    // The overtaken load has to end too. Its late answer must not reach the player, so only one
    // open is recorded.
    EXPECT_TRUE(test::spinUntil([&] { return *firstDone; }));

    EXPECT_TRUE(audio->hasLoadedTask(second));
    EXPECT_FALSE(audio->hasLoadedTask(first));
    EXPECT_EQ(player().opened().size(), 1);
}

TEST_F(AudioNotifierTest, RefusalsAreNotRetriedOtherFailuresGetThreeAttemptsWithGrowingWaits)
{
    const QString id = addLecture("lecture-failing");
    // Ten planned failures are more than the direct call and the load use together, so neither
    // gets through by running out of them.
    for (int status : { 401, 403, 404 }) {
        server->library.clearCounts();
        server->library.failNext("GET", audioUrlRoute, status, 10);
        // The client's own resend of a 401 is one request of the player's.
        const int perCall = [&] {
            // A direct call measures how many requests one client call costs for this status. The
            // load must then cost exactly the same, which means the notifier asked once and did
            // not try again.
            test::await(container->read(apiServiceProvider)->getAudioUrl(id));
            return urlRequests();
        }();
        server->library.clearCounts();
        finish(audio->loadFromServer(id));
        EXPECT_EQ(urlRequests(), perCall) << status;
        EXPECT_FALSE(audio->isLoaded());
    }

    // A 400 is one request per attempt, so the waits between attempts show on the hand-moved clock.
    server->library.clearCounts();
    server->library.failNext("GET", audioUrlRoute, 400, 10);
    const std::shared_ptr<bool> done = start(audio->loadFromServer(id));
    // The wait may exceed its base by up to half: 500 to 750 ms after the first attempt, 1000 to
    // 1500 ms after the second.
    for (const auto &[attempt, shortest] : { std::pair(1, 500ms), std::pair(2, 1000ms) }) {
        // The request's own time-outs lie far beyond the back-off.
        ASSERT_TRUE(test::spinUntil([&] {
            // The request count alone is not enough: it can rise before the client has read the
            // answer and set the back-off timer. Only a timer due within two seconds shows that
            // the wait has begun.
            const std::optional<std::chrono::microseconds> due = time.timers.nextDueIn();
            return urlRequests() == attempt && due && *due <= 2s;
        }));
        const std::chrono::microseconds wait = *time.timers.nextDueIn();
        EXPECT_GE(wait, shortest) << attempt;
        EXPECT_LE(wait, shortest * 3 / 2) << attempt;
        time.advance(wait);
    }
    // The clock is not moved any more, so the load has to give up right after the third failure
    // without another wait.
    EXPECT_TRUE(test::spinUntil([&] { return *done; }));
    EXPECT_EQ(urlRequests(), 3);
    EXPECT_FALSE(audio->isLoaded());
}

TEST_F(AudioNotifierTest, SignOutDuringTheBackOffChangesNothingAndReleasesTheWait)
{
    const QString id = addLecture("lecture-leaving");
    server->library.failNext("GET", audioUrlRoute, 400, 10);
    // After the invalidation audio leads to the rebuilt notifier, so the one with the load in
    // progress is kept by its own pointer.
    AudioNotifier *old = audio.get();
    const std::shared_ptr<bool> done = start(old->loadFromServer(id));
    // Sign-out has to fall inside the wait, so the test goes on only when the first request has
    // failed and the back-off timer is set.
    ASSERT_TRUE(test::spinUntil([&] {
        const std::optional<std::chrono::microseconds> due = time.timers.nextDueIn();
        return urlRequests() == 1 && due && *due <= 2s;
    }));

    // Leaving takes two steps here, opening the account boundary and rebuilding the provider. No
    // time moves after them, so the flag can turn true only if the wait itself is let go, and the
    // count of one shows that no second attempt followed.
    boundary.openBoundary();
    container->invalidate(audioProvider);
    EXPECT_TRUE(test::spinUntil([&] { return *done; })) << "the wait is released without time moving";
    EXPECT_EQ(urlRequests(), 1);
    EXPECT_FALSE(audio->isLoaded());
    EXPECT_FALSE(audio->needsWifi());
}

// A load handed to the notifier the sign-in invalidation has just disposed finds no player: it does nothing.
TEST_F(AudioNotifierTest, ALoadArrivingAfterTheNotifierWasDisposedDoesNothing)
{
    const QString id = addLecture("lecture-late");
    // A QPointer turns null when its object is destroyed, so the assertion below proves that the
    // calls reach a disposed but still existing object.
    const QPointer<AudioNotifier> old = audio.get();
    container->invalidate(audioProvider);
    ASSERT_TRUE(old) << "the listener keeps the disposed notifier";

    // Both ways of loading are tried, and finish() also checks that each task ends instead of
    // hanging without a player.
    finish(old->loadFile(QStringLiteral("/tmp/late.m4a"), id));
    finish(old->loadFromServer(id));

    EXPECT_FALSE(old->isLoaded());
    EXPECT_EQ(urlRequests(), 0);
}

TEST_F(AudioNotifierTest, TheFetchRuleRefusesBeforeAskingAndNoLinkIsOfflineNotWifi)
{
    const QString id = addLecture("lecture-rule");
    AudioFetchSettings &fetch = *container->read(audioFetchSettingsProvider)->get();
    fetch.setWifiOnly(true);
    // With the rule on, a mobile link is refused before the link request, which the zero count
    // further down confirms for this load and the next.
    links.results = { ConnectivityResult::mobile };
    finish(audio->loadFromServer(id));
    EXPECT_TRUE(audio->needsWifi());
    EXPECT_FALSE(audio->isLoaded());

    // Having no link at all clears the earlier wish for Wi-Fi. The status then depends on the
    // offline flag, so the user is told about the missing connection and not about the rule.
    links.results = { ConnectivityResult::none };
    finish(audio->loadFromServer(id));
    EXPECT_FALSE(audio->needsWifi());
    EXPECT_EQ(urlRequests(), 0);
    EXPECT_EQ(resolvePlayerStatus(false, audio->needsWifi(), true, false),
        (PlayerStatus { PlayerPhase::failed, PlayerFailure::offline }));

    links.results = { ConnectivityResult::ethernet };
    finish(audio->loadFromServer(id));
    EXPECT_TRUE(audio->isLoaded());
}

TEST(AudioFetchRuleTest, WiredAndUnnamedLinksCountAsWifiUnlessMetered)
{
    using Verdict = AudioFetchSettings::Verdict;
    using R = ConnectivityResult;
    // No link, named none or an empty set, is offline even with the rule off. With the rule off a
    // metered mobile link is allowed. With it on, plain Wi-Fi passes even when metered, mobile
    // fails even when not, and for wired, VPN and other links the metered flag decides, as the two
    // ethernet rows show.
    const struct
    {
        ConnectivityResults links;
        bool wifiOnly;
        bool metered;
        Verdict verdict;
    } cases[] = {
        { { R::wifi }, true, true, Verdict::allowed },
        { { R::mobile }, false, true, Verdict::allowed },
        { { R::mobile }, true, false, Verdict::wifiNeeded },
        { { R::ethernet }, true, false, Verdict::allowed },
        { { R::ethernet }, true, true, Verdict::wifiNeeded },
        { { R::vpn }, true, false, Verdict::allowed },
        { { R::vpn, R::mobile }, true, true, Verdict::wifiNeeded },
        { { R::other }, true, false, Verdict::allowed },
        { { R::none }, false, false, Verdict::offline },
        { {}, false, false, Verdict::offline },
    };
    for (const auto &c : cases)
        EXPECT_EQ(AudioFetchSettings::verdict(c.links, c.wifiOnly, c.metered), c.verdict)
            << c.links.size() << c.wifiOnly << c.metered;
}

TEST(PlayerStatusTest, LoadingThenReadyThenTheFailureThatSaysWhy)
{
    // Flags of lower rank are left true on purpose so the rows prove the order: loading beats
    // everything, ready beats stale failure flags, and the need for Wi-Fi beats offline. The
    // generic failure remains when no flag explains it.
    const struct
    {
        bool loading, needsWifi, offline, ready;
        PlayerStatus status;
    } cases[] = {
        { true, true, true, true, { PlayerPhase::loading, std::nullopt } },
        { false, true, true, true, { PlayerPhase::ready, std::nullopt } },
        { false, true, true, false, { PlayerPhase::failed, PlayerFailure::wifiNeeded } },
        { false, false, true, false, { PlayerPhase::failed, PlayerFailure::offline } },
        { false, false, false, false, { PlayerPhase::failed, PlayerFailure::generic } },
    };
    for (const auto &c : cases)
        EXPECT_EQ(resolvePlayerStatus(c.loading, c.needsWifi, c.offline, c.ready), c.status)
            << c.status.toString().toStdString();
    EXPECT_EQ((PlayerStatus { PlayerPhase::failed, PlayerFailure::wifiNeeded }).toString(),
        QStringLiteral("PlayerStatus(failed, wifiNeeded)"));
    EXPECT_EQ(playerFailureText(PlayerFailure::generic), QStringLiteral("오디오가 로드되지 않았어요"));
}

TEST_F(AudioNotifierTest, ADraggedSeekBarKeepsOneSeekInFlightAndEndsAtTheLastPlace)
{
    storage.local.insert(QStringLiteral("local"), QStringLiteral("/tmp/local.m4a"));
    finish(audio->loadFile(QStringLiteral("/tmp/local.m4a"), QStringLiteral("local")));
    ASSERT_TRUE(audio->hasLoadedTask(QStringLiteral("local")));
    player().holdSeeks(true);
    const int epoch = audio->playEpoch();
    // The first call, 1000 ms, goes to the player at once and is held there. The other 29
    // overwrite a single waiting target, so 2000 to 29000 ms never reach the player.
    for (int step = 1; step <= 30; ++step)
        audio->scrubTo(step * 1000);
    EXPECT_EQ(player().seeksInFlight(), 1);
    // Answering the held seek sends the waiting one, 30000 ms, which is then held in turn and
    // needs its own release.
    player().releaseSeek();
    ASSERT_TRUE(test::spinUntil([&] { return player().seeksInFlight() == 1; }));
    player().releaseSeek();
    settleSeeks();
    EXPECT_EQ(player().seeks(), (std::vector<milliseconds> { 1000ms, 30000ms }));
    EXPECT_EQ(audio->playEpoch(), epoch) << "the seek bar is no jump";
}

TEST_F(AudioNotifierTest, JumpsCountFromTheWaitingTargetAndNeverPastTheEnd)
{
    finish(audio->loadFile(QStringLiteral("/tmp/local.m4a"), QStringLiteral("local")));
    test::FakeAudioPlayer &media = player();

    const int epoch = audio->playEpoch();
    // A jump is cut to whole milliseconds, not rounded: 12.3456 s becomes 12345 ms. Unlike
    // scrubbing, it raises the play epoch by one.
    audio->seekToSeconds(12.3456);
    settleSeeks();
    EXPECT_EQ(media.seeks().back(), 12345ms);
    EXPECT_EQ(audio->playEpoch(), epoch + 1);

    media.emitPosition(3s);
    // Stepping back from 3 s would pass the start, so the target is held at zero.
    audio->rewind();
    settleSeeks();
    EXPECT_EQ(media.seeks().back(), 0ms);

    // No length anywhere: the step is taken.
    media.emitPosition(10s);
    // From 10 s the step leads to 15 s, so forward moves by five seconds.
    audio->forward();
    settleSeeks();
    EXPECT_EQ(media.seeks().back(), 15s);

    media.emitDuration(60s);
    media.emitPosition(58s);
    const std::size_t before = media.seeks().size();
    // 58 s plus 5 s would be 63 s in a lecture of 60 s. The step is dropped altogether instead of
    // stopping at the end, so the number of seeks stays the same.
    audio->forward();
    settleSeeks();
    EXPECT_EQ(media.seeks().size(), before);

    media.holdSeeks(true);
    media.emitPosition(20s);
    // The seek to 40 s is held by the player and 30 s waits behind it. Forward then makes the
    // waiting target 35 s, not 25 s from the reported position and not 45 s from the seek in
    // flight.
    audio->seekToSeconds(40);
    audio->seekToSeconds(30);
    audio->forward();
    media.releaseSeek();
    ASSERT_TRUE(test::spinUntil([&] { return media.seeksInFlight() == 1; }));
    media.releaseSeek();
    settleSeeks();
    EXPECT_EQ(media.seeks().back(), 35s) << "forward counts from the waiting target";

    // The epoch stays the same for play() and for a toggle that pauses, but rises by one for a
    // toggle that starts playback.
    const int beforePlay = audio->playEpoch();
    audio->play();
    EXPECT_EQ(audio->playEpoch(), beforePlay);
    media.emitPlaying(true);
    audio->togglePlay();
    EXPECT_EQ(audio->playEpoch(), beforePlay);
    media.emitPlaying(false);
    audio->togglePlay();
    EXPECT_EQ(audio->playEpoch(), beforePlay + 1);
}

TEST_F(AudioNotifierTest, APlayerErrorAfterTheLoadUnloadsButNotDuringIt)
{
    // The script applies to players made from now on, and the one from SetUp already exists, so
    // the notifier is rebuilt below to get a player whose open stays pending.
    players.onEachMade(
        [](test::FakeAudioPlayer &media) { media.scriptOpen(test::FakeAudioPlayer::OpenAnswer::holds()); });
    audio = {};
    container->invalidate(audioProvider);
    audio = container->listen(audioProvider);
    const std::shared_ptr<bool> done = start(audio->loadFile(QStringLiteral("/tmp/a.m4a"), QStringLiteral("a")));
    // The error comes while the open is still held. The load is decided by the open's own answer,
    // so it ends loaded.
    player().emitError();
    player().releaseOpen(10s);
    ASSERT_TRUE(test::spinUntil([&] { return *done; }));
    EXPECT_TRUE(audio->isLoaded());

    // The same error after the load has ended takes the lecture away again.
    player().emitError();
    EXPECT_FALSE(audio->isLoaded());
    EXPECT_FALSE(audio->hasLoadedTask(QStringLiteral("a")));
}

TEST_F(AudioNotifierTest, ADownloadThatEndsAfterTheAccountLeftLeavesNothingBehind)
{
    // The download takes about half a second, so the partial file is still there when the load
    // returns.
    const QString id = addLecture("lecture-signed-out", { .bytesPerSecond = 128 * 1024 });
    finish(audio->loadFromServer(id));
    ASSERT_TRUE(audio->isLoaded());
    const QString cache = QDir(storage.folder.path()).filePath(id + QStringLiteral(".m4a"));
    ASSERT_TRUE(QFile::exists(cache + QStringLiteral(".part")));

    // Only the boundary opens here and the provider is not rebuilt, so the running download itself
    // has to notice that the account has left and clean up.
    boundary.openBoundary();
    AudioStreamRegistry &registry = *container->read(audioStreamRegistryProvider)->get();
    EXPECT_TRUE(test::spinUntil([&] { return !registry.since(id); }));
    // The finished file, the partial one and the type note beside them all have to be gone.
    for (const QString &left : { cache, cache + QStringLiteral(".part"), cache + QStringLiteral(".mime") })
        EXPECT_FALSE(QFile::exists(left)) << left.toStdString();
}

TEST_F(AudioNotifierTest, ASecondLoadWhileTheLinkLivesReusesTheDownloadUnderWay)
{
    const QString id = addLecture("lecture-twice", { .bytesPerSecond = 32 * 1024 });
    finish(audio->loadFromServer(id));
    ASSERT_TRUE(audio->isLoaded());
    finish(audio->loadFromServer(id));
    ASSERT_TRUE(audio->isLoaded());
    // The second load asks for a link again and opens the player again, but the audio itself is
    // fetched from the server only once.
    EXPECT_EQ(urlRequests(), 2);
    AudioStreamRegistry &registry = *container->read(audioStreamRegistryProvider)->get();
    ASSERT_TRUE(test::spinUntil([&] { return !registry.since(id); }));
    EXPECT_EQ(server->backend.requestsTo("GET", "/media/lecture-twice.m4a").size(), 1u);
    EXPECT_EQ(player().opened().size(), 2);
}

TEST_F(AudioNotifierTest, ALiveDownloadIsReusedWhileItsLinkLivesAndReplacedAfter)
{
    // At 16 KiB/s the transfer takes about four real seconds, so the source is still running while
    // the checks below move only made-up instants.
    const QString id = addLecture("lecture-live", { .bytesPerSecond = 16 * 1024 });
    const QUrl link(QString::fromStdString(server->backend.baseUrl() + "/media/lecture-live.m4a"));
    const QString cache = QDir(storage.folder.path()).filePath(QStringLiteral("live.m4a"));
    LiveStreamSources live;
    const time::Instant asked = time.clock.now();

    const auto [firstReused, first] = live.sourceFor(link, cache, asked, asked);
    EXPECT_FALSE(firstReused);
    // At 6599 s after the link was asked for, the same source comes back; at 6600 s, one second
    // later, a new one is made.
    const auto [againReused, again] = live.sourceFor(link, cache, asked, asked + 6599s);
    EXPECT_TRUE(againReused);
    EXPECT_EQ(again, first);
    const auto [lateReused, late] = live.sourceFor(link, cache, asked + 6600s, asked + 6600s);
    EXPECT_FALSE(lateReused) << "a link past its life is not reused";
    EXPECT_NE(late, first);
    // The old source has to stop because both were given the same cache path.
    EXPECT_EQ(first->source->shared()->snapshot().phase, CacheProgress::Phase::Failed) << "the replaced download stops";
    // The remaining download is stopped by hand, since this test uses the sources directly and no
    // notifier will end it.
    late->source->cancel();
}

// One blip on the wire must not leave the lecture unplayable for the link's whole life.
TEST_F(AudioNotifierTest, ACutDownloadIsNeverReusedAndTheNextLoadDownloadsAgain)
{
    // The connection breaks after 16 of the 64 KiB, so the first download can never complete the
    // cache.
    const QString id = addLecture("lecture-cut", { .cutAt = 16 * 1024 });
    AudioStreamRegistry &registry = *container->read(audioStreamRegistryProvider)->get();
    finish(audio->loadFromServer(id));
    ASSERT_TRUE(test::spinUntil([&] { return !registry.since(id); })) << "the cut download ends";

    // The file is served whole from here on. No hand time is moved past the link's life, so the
    // second media request comes from the failed source being refused, not from an expired link.
    files.setServing("lecture-cut.m4a", {});
    finish(audio->loadFromServer(id));

    EXPECT_TRUE(audio->isLoaded());
    const QString cache = QDir(storage.folder.path()).filePath(id + QStringLiteral(".m4a"));
    EXPECT_TRUE(test::spinUntil([&] { return QFile::exists(cache); }));
    EXPECT_EQ(server->backend.requestsTo("GET", "/media/lecture-cut.m4a").size(), 2u);
}

} // namespace
} // namespace tavoni

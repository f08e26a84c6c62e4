/*
 * Drives one audio player: opens a lecture from a local file or through a loopback relay over a
 * signed link, and mirrors the player's signals into the state that screens read. Each load takes
 * a new epoch number, and after its waits it compares that number, and for server loads the
 * account stamp, before changing what is shown. Seeks pass through a single loop that keeps just
 * the newest waiting target. A detached watcher follows each new download and removes its files if
 * the account has left or the lecture was purged. Disposal advances the epoch, so loads still
 * waiting turn stale.
 */
#include "app/providers/audio/audio_notifier.h"

#include "platform/state/ref.h"

#include "app/core/retry_jitter.h"
#include "app/providers/audio/audio_fetch_settings.h"
#include "app/providers/audio/audio_stream_registry.h"
#include "app/services/api/api_service.h"
#include "app/services/audio/audio_cache_relay.h"
#include "app/services/audio/audio_storage.h"
#include "app/services/session/purged_lectures.h"
#include "platform/async/guard.h"
#include "platform/async/spawn.h"
#include "platform/log/log.h"
#include "platform/time/clock.h"

#include <QFileInfo>
#include <QScopeGuard>

namespace tavoni {

namespace {

using std::chrono::milliseconds;

const QString audioNotifierTag = QStringLiteral("[audio] ");

/// The time a partial file may take to give way to the complete one after the last byte came.
constexpr milliseconds partGoneLimit { 5000 };
// With the limit above, this allows about 50 looks before the wait is given up.
constexpr milliseconds partPoll { 100 };

QCoro::Task<void> sleepFor(milliseconds wait)
{
    async::Promise<void> woken;
    async::timers().start(std::chrono::duration_cast<time::Micros>(wait), [woken]() mutable { woken.setValue(); });
    async::Future<void> done = woken.future();
    co_await std::move(done);
}

} // namespace

AudioNotifier::AudioNotifier(state::Ref ref, Parts parts)
    : m_parts(std::move(parts))
{
    m_cycle.open();
    m_player = m_parts.players.make();
    AudioPlayer *player = m_player.get();
    connect(player, &AudioPlayer::errorOccurred, this, async::guarded(audioNotifierTag, [this] { onPlayerError(); }));
    connect(player, &AudioPlayer::playingChanged, this, async::guarded(audioNotifierTag, [this](bool playing) {
        // Repeated reports of the same value end here, so bindings are not evaluated again for
        // nothing.
        if (playing == m_state.isPlaying)
            return;
        m_state.isPlaying = playing;
        Q_EMIT isPlayingChanged();
    }));
    connect(
        player, &AudioPlayer::positionChanged, this, async::guarded(audioNotifierTag, [this](milliseconds position) {
            if (position == m_state.position)
                return;
            m_state.position = position;
            Q_EMIT positionChanged();
        }));
    connect(
        player, &AudioPlayer::durationChanged, this, async::guarded(audioNotifierTag, [this](milliseconds duration) {
            if (duration == m_state.duration)
                return;
            m_state.duration = duration;
            Q_EMIT durationChanged();
        }));
    // Starts out fulfilled, so awaiting seekSettled() before the first seek ends at once instead
    // of hanging.
    m_seekDrained.setValue();
    // The container's disposal and the destructor can both lead to dispose(). The guarded pointer
    // covers a notifier that is already gone, and the flag in dispose() makes the second call do
    // nothing.
    ref.onDispose([self = QPointer<AudioNotifier>(this)] {
        if (self)
            self->dispose();
    });
}

AudioNotifier::~AudioNotifier()
{
    dispose();
}

void AudioNotifier::dispose()
{
    if (m_disposed)
        return;
    m_disposed = true;
    m_cycle.close();
    // Loads under way turn stale and a sleeping back-off wakes to find out.
    ++m_epoch;
    cancelRetryWait();
    if (m_parts.relay && !m_servedLink.isEmpty())
        m_parts.relay->withdraw(m_servedLink);
    if (m_player) {
        // Disconnected before stopping, so that signals raised by the stop no longer reach a
        // notifier being torn down.
        m_player->disconnect(this);
        m_player->stop();
        m_player.reset();
    }
}

bool AudioNotifier::current(int epoch, const AccountStamp &stamp) const
{
    return current(epoch) && accountBoundary().isCurrentAccount(stamp);
}

// Advancing the epoch is what makes older loads stale. Marking the same number as in flight lets
// onPlayerError() leave errors to the load, and clearing the loaded record makes hasLoadedTask()
// false until this load succeeds.
int AudioNotifier::beginLoad()
{
    ++m_epoch;
    m_inFlight = m_epoch;
    m_loaded.reset();
    return m_epoch;
}

// Clears the mark only if it is still this load's own. If load 4 ends late while load 5 runs, the
// mark stays at 5.
void AudioNotifier::endLoad(int epoch)
{
    if (m_inFlight == epoch)
        m_inFlight.reset();
}

void AudioNotifier::setLoaded(bool loaded, bool needsWifi)
{
    if (loaded == m_state.isLoaded && needsWifi == m_state.needsWifi)
        return;
    m_state.isLoaded = loaded;
    m_state.needsWifi = needsWifi;
    Q_EMIT loadedChanged();
}

QCoro::Task<void> AudioNotifier::loadFile(QString path, QString taskId)
{
    // A load that arrives after the sign-in invalidation finds no player any more.
    if (m_disposed)
        co_return;
    const QPointer<AudioNotifier> self(this);
    const int epoch = beginLoad();
    cancelRetryWait();
    try {
        // A seek still waiting was meant for the previous audio and must not be applied to the new
        // one.
        m_pendingSeek.reset();
        m_player->stop();
        QCoro::Task<void> opening = m_player->openFile(path);
        co_await std::move(opening);
        if (!self || !current(epoch)) {
            if (self)
                endLoad(epoch);
            co_return;
        }
        // A local file has no issue time, which hasLoadedTask() reads as a source that does not
        // expire.
        m_loaded = LoadedAudio { taskId, epoch, std::nullopt, std::nullopt };
        setLoaded(true, false);
        if (m_parts.recordPlayStart)
            m_parts.recordPlayStart(QStringLiteral("local"), taskId);
    } catch (const std::exception &error) {
        if (self && current(epoch)) {
            log::write(
                audioNotifierTag + QStringLiteral("local file did not open: ") + QString::fromUtf8(error.what()));
            setLoaded(false, m_state.needsWifi);
        }
    }
    if (self)
        endLoad(epoch);
}

// Wraps the real work so that the in-flight mark is cleared on success, early return and exception
// alike; the exception is passed on to the caller only after that.
QCoro::Task<void> AudioNotifier::loadFromServer(QString taskId)
{
    if (m_disposed)
        co_return;
    const QPointer<AudioNotifier> self(this);
    const int epoch = beginLoad();
    std::exception_ptr failure;
    try {
        QCoro::Task<void> loading = loadFromServer(taskId, epoch);
        co_await std::move(loading);
    } catch (...) {
        failure = std::current_exception();
    }
    if (self)
        endLoad(epoch);
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<void> AudioNotifier::loadFromServer(QString taskId, int epoch)
{
    const QPointer<AudioNotifier> self(this);
    // Captured before the first wait, so an account change at any later point is noticed by the
    // checks below.
    const AccountStamp stamp = accountBoundary().captureAccount();
    cancelRetryWait();
    const auto stillCurrent = [&] { return self && current(epoch, stamp); };

    QCoro::Task<AudioFetchSettings::Verdict> deciding = m_parts.fetch->verdictNow();
    const AudioFetchSettings::Verdict verdict = co_await std::move(deciding);
    if (verdict != AudioFetchSettings::Verdict::allowed) {
        // No link at all is not the Wi-Fi rule's refusal: the status then says offline.
        if (stillCurrent())
            setLoaded(false, verdict == AudioFetchSettings::Verdict::wifiNeeded);
        co_return;
    }

    for (int attempt = 1; attempt <= serverAttempts; ++attempt) {
        // Taken before the request leaves, so it cannot be later than the moment the server
        // answers.
        const time::Instant requestedAt = time::clock().now();
        if (!m_parts.api)
            co_return;
        // A throw from here lies outside the try below: it is not retried but travels through the
        // outer loadFromServer() to the caller.
        QCoro::Task<AudioUrl> asking = m_parts.api->getAudioUrl(taskId);
        const AudioUrl answer = co_await std::move(asking);
        if (!stillCurrent())
            co_return;
        if (!answer.url) {
            // Only an answer marked retryable is asked for again, and not after the last attempt;
            // otherwise the load ends as not loaded, without blaming Wi-Fi.
            if (answer.retryable && attempt < serverAttempts) {
                QCoro::Task<bool> waiting = backOff(attempt, epoch, stamp);
                const bool waited = co_await std::move(waiting);
                if (!waited)
                    co_return;
                continue;
            }
            setLoaded(false, false);
            co_return;
        }

        bool failed = false;
        try {
            m_pendingSeek.reset();
            m_player->stop();
            QCoro::Task<QString> naming
                = m_parts.storage->fileForSave(taskId, QLatin1Char('.') + answer.ext.value_or(QStringLiteral("m4a")));
            const QString cacheFile = co_await std::move(naming);
            if (!stillCurrent())
                co_return;
            m_parts.registry->started(taskId, time::clock().now());
            const auto [reused, stream]
                = m_parts.liveSources->sourceFor(QUrl(*answer.url), cacheFile, requestedAt, time::clock().now());
            // A reused source is not given a second watcher. The watcher for a new one is detached
            // and static, so it goes on after this load or even this notifier has ended.
            if (!reused) {
                async::spawn(discardStreamingCacheIfAccountLeft(
                                 stamp, cacheFile, stream->source, taskId, m_parts.registry->handle()),
                    audioNotifierTag);
            }
            const QUrl link = m_parts.relay->serve(*stream->source);
            try {
                // Thrown inside the inner try, so a relay that cannot listen gets the same
                // clean-up and retry as a player that fails to open.
                if (link.isEmpty())
                    throw AudioPlayerError(QStringLiteral("the loopback relay cannot listen"));
                QCoro::Task<void> opening = m_player->open(link);
                co_await std::move(opening);
            } catch (...) {
                if (self) {
                    m_parts.registry->finished(taskId);
                    m_parts.relay->withdraw(link);
                }
                throw;
            }
            if (!stillCurrent()) {
                if (self)
                    m_parts.relay->withdraw(link);
                co_return;
            }
            // The previous link is withdrawn only after the new one has opened. When the relay
            // hands out the same link again it must stay served, because the player is now using
            // it.
            if (!m_servedLink.isEmpty() && m_servedLink != link)
                m_parts.relay->withdraw(m_servedLink);
            m_servedLink = link;
            m_loaded = LoadedAudio { taskId, epoch, stream->issuedAt, cacheFile };
            setLoaded(true, false);
            if (m_parts.recordPlayStart)
                m_parts.recordPlayStart(QStringLiteral("stream"), taskId);
            co_return;
        } catch (const std::exception &error) {
            if (!self)
                co_return;
            log::write(audioNotifierTag + QStringLiteral("stream did not open: ") + QString::fromUtf8(error.what()));
            // C++ does not allow co_await inside a catch handler, so the failure is noted here and
            // the back-off happens after the handler.
            failed = true;
        }
        if (failed) {
            if (attempt == serverAttempts) {
                if (stillCurrent())
                    setLoaded(false, false);
                co_return;
            }
            QCoro::Task<bool> waiting = backOff(attempt, epoch, stamp);
            const bool waited = co_await std::move(waiting);
            if (!waited)
                co_return;
        }
    }
}

// The wait grows with the attempt: 500 ms after the first and 1000 ms after the second, before
// jitter. The third attempt is the last and has no wait after it.
QCoro::Task<bool> AudioNotifier::backOff(int attempt, int epoch, AccountStamp stamp)
{
    const QPointer<AudioNotifier> self(this);
    cancelRetryWait();
    async::Promise<void> wait;
    m_retryWait = wait;
    const time::Micros delay = withRetryJitter(std::chrono::milliseconds(attempt * 500));
    // The callback holds its own handle to the promise, so it can wake the waiting coroutine even
    // if the notifier is gone by then.
    m_retryTimer = async::timers().start(delay, [self, wait]() mutable {
        if (self)
            self->m_retryTimer.reset();
        wait.setValue();
    });
    async::Future<void> woken = wait.future();
    co_await std::move(woken);
    // Waking does not say why: the timer may have run out or the wait been cancelled. The epoch
    // and account check tells whether to go on.
    co_return self &&current(epoch, stamp);
}

// Fulfils the promise after cancelling the timer; otherwise the sleeping coroutine would never
// resume. Advance the epoch before calling this to end a load, or the woken back-off finds itself
// still current and simply retries early.
void AudioNotifier::cancelRetryWait()
{
    if (m_retryTimer) {
        async::timers().cancel(*m_retryTimer);
        m_retryTimer.reset();
    }
    if (m_retryWait) {
        m_retryWait->setValue();
        m_retryWait.reset();
    }
}

bool AudioNotifier::hasLoadedTask(const QString &taskId) const
{
    if (!m_loaded || m_loaded->taskId != taskId || !m_state.isLoaded)
        return false;
    if (!m_loaded->issuedAt)
        return true;
    // An expired link is still good enough once the cache file exists. The disk is looked at on
    // each call, so the answer can change while the same lecture stays loaded.
    return LiveStreamSources::signedUrlStillUsable(*m_loaded->issuedAt, time::clock().now())
        || (m_loaded->cacheFile && QFileInfo::exists(*m_loaded->cacheFile));
}

void AudioNotifier::play()
{
    async::guard(audioNotifierTag, [&] {
        if (m_player)
            m_player->play();
    });
}

void AudioNotifier::pause()
{
    async::guard(audioNotifierTag, [&] {
        if (m_player)
            m_player->pause();
    });
}

// Asks the player itself and not the mirrored state. Starting counts as a play epoch, pausing does
// not.
void AudioNotifier::togglePlay()
{
    async::guard(audioNotifierTag, [&] {
        if (!m_player)
            return;
        if (m_player->playing()) {
            m_player->pause();
            return;
        }
        bumpPlayEpoch();
        m_player->play();
    });
}

void AudioNotifier::bumpPlayEpoch()
{
    ++m_state.playEpoch;
    Q_EMIT playEpochChanged();
}

void AudioNotifier::seekToSeconds(double seconds)
{
    async::guard(audioNotifierTag, [&] {
        bumpPlayEpoch();
        // The conversion cuts off fractions of a millisecond: 12.3456 s becomes 12345 ms.
        runSeek(milliseconds(qint64(seconds * 1000)));
    });
}

void AudioNotifier::scrubTo(qint64 milliseconds)
{
    async::guard(audioNotifierTag, [&] { runSeek(std::chrono::milliseconds(milliseconds)); });
}

// Steps build on a target still waiting, so quick presses add up. With 40 s waiting, forward aims
// at 45 s, wherever the player is at that moment.
milliseconds AudioNotifier::seekAnchor() const
{
    if (m_pendingSeek)
        return *m_pendingSeek;
    return m_player ? m_player->position() : milliseconds(0);
}

void AudioNotifier::rewind()
{
    async::guard(audioNotifierTag, [&] { runSeek(seekAnchor() - skipStep); });
}

void AudioNotifier::forward()
{
    async::guard(audioNotifierTag, [&] {
        const std::optional<milliseconds> playerDuration = m_player ? m_player->duration() : std::nullopt;
        const milliseconds duration = playerDuration.value_or(m_state.duration);
        const milliseconds target = seekAnchor() + skipStep;
        // An unknown length, zero or less, lets the step through. In a 60 s lecture a step from 54
        // s goes to 59 s, while one from 55 s would reach 60 s and is dropped.
        if (duration <= milliseconds(0) || target < duration)
            runSeek(target);
    });
}

void AudioNotifier::runSeek(milliseconds target)
{
    // Overwrites a target that is still waiting and raises negative ones to zero, so rewinding
    // from 3 s lands at the start.
    m_pendingSeek = std::max(target, milliseconds(0));
    if (m_seeking)
        return;
    m_seeking = true;
    // Replaced before the loop starts, so whoever asks seekSettled() from now on waits for this
    // run and not for the finished one.
    m_seekDrained = async::Promise<void>();
    async::spawn(seekLoop(), audioNotifierTag);
}

QCoro::Task<void> AudioNotifier::seekLoop()
{
    const QPointer<AudioNotifier> self(this);
    // However the loop ends, the next seek starts a new one.
    const auto ended = qScopeGuard([self] {
        if (self) {
            self->m_seeking = false;
            self->m_seekDrained.setValue();
        }
    });
    while (self && m_pendingSeek && m_player) {
        // The target is taken out before the wait, so one set meanwhile is kept for the next
        // round. If 11 s and then 12 s arrive while the seek to 10 s runs, only 12 s follows.
        const milliseconds target = *std::exchange(m_pendingSeek, std::nullopt);
        try {
            QCoro::Task<void> seeking = m_player->seek(target);
            co_await std::move(seeking);
        } catch (const std::exception &) {
            // A failed seek leaves the next one to try.
        }
    }
}

async::Future<void> AudioNotifier::seekSettled() const
{
    return m_seekDrained.future();
}

void AudioNotifier::setSpeed(double speed)
{
    async::guard(audioNotifierTag, [&] {
        if (!m_player)
            return;
        const CycleToken token = m_cycle.token();
        const QPointer<AudioNotifier> self(this);
        // The lambda captures nothing and takes its values as parameters. Those are copied into
        // the coroutine's frame, whereas captures would vanish with the temporary lambda.
        async::spawn(
            [](QPointer<AudioNotifier> self, CycleToken token, double speed) -> QCoro::Task<void> {
                QCoro::Task<void> changing = self->m_player->setSpeed(speed);
                co_await std::move(changing);
                // The shown speed changes only after the player has taken it, and not if the
                // notifier was closed during the wait.
                if (!self || self->m_cycle.isStale(token) || self->m_state.speed == speed)
                    co_return;
                self->m_state.speed = speed;
                Q_EMIT self->speedChanged();
            }(self, token, speed),
            audioNotifierTag);
    });
}

void AudioNotifier::onPlayerError()
{
    // A load under way handles its own failures.
    if (m_inFlight == m_epoch)
        return;
    // Forgetting the loaded audio makes hasLoadedTask() false, so the lecture no longer passes for
    // playable. An error with nothing loaded in the current epoch changes nothing.
    if (m_loaded && m_loaded->epoch == m_epoch) {
        m_loaded.reset();
        setLoaded(false, m_state.needsWifi);
    }
}

QCoro::Task<void> AudioNotifier::discardStreamingCacheIfAccountLeft(AccountStamp stamp, QString cacheFile,
    std::shared_ptr<CachingAudioSource> source, QString taskId, std::weak_ptr<QHash<QString, time::Instant>> registry)
{
    async::Future<bool> completion = source->completion();
    // The future is fetched first and the reference then dropped, so this wait does not itself
    // keep the source alive.
    source.reset();
    const bool complete = co_await std::move(completion);
    if (complete) {
        // The last byte can arrive before the partial file has given way to the complete one.
        // Discarding in between could miss a file that appears afterwards, hence the bounded wait.
        for (milliseconds waited { 0 };
             QFileInfo::exists(CachingAudioSource::partFileOf(cacheFile)) && waited < partGoneLimit;
             waited += partPoll) {
            QCoro::Task<void> sleeping = sleepFor(partPoll);
            co_await std::move(sleeping);
        }
    }
    // Comes before the account check, so the stream is also forgotten when its files are kept.
    AudioStreamRegistry::finished(registry, taskId);
    // A download that ended (or failed) after its account left, or after its lecture was deleted for good, must not
    // leave the lecture's audio behind.
    if (accountBoundary().isCurrentAccount(stamp) && !PurgedLectures::contains(taskId))
        co_return;
    // What comes back are the files that could not be removed; they are logged and not tried again
    // here.
    for (const QString &left : CachingAudioSource::discardFiles(cacheFile))
        log::write(audioNotifierTag + QStringLiteral("계정이 바뀐 뒤 끝난 캐시 받기 정리 실패: ") + left);
}

} // namespace tavoni

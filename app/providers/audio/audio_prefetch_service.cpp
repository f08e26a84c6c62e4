/*
 * Fills the local audio store ahead of playback. A ticker calls tick(), which lets one pass() run
 * at a time. The pass walks the candidate lectures, skips those with a local file, asks the
 * backend for a signed link, hands it to downloadAudio() and queues an event per finished file,
 * which flushEvents() sends at the end. These steps are coroutines that may outlive the service or
 * the account, so after a wait they check a QPointer to the service, and in places the account
 * stamp, before they go on. The stream registry tells them when playback has a claim on a file.
 */
#include "app/providers/audio/audio_prefetch_service.h"

#include "platform/state/ref.h"

#include "app/providers/audio/audio_fetch_settings.h"
#include "app/providers/audio/audio_stream_registry.h"
#include "app/services/api/api_service.h"
#include "app/services/audio/audio_prefetch_download.h"
#include "app/services/audio/audio_storage.h"
#include "app/services/audio/caching_audio_source.h"
#include "app/services/library/lecture_repository.h"
#include "app/services/library/sync_service.h"
#include "app/services/session/purged_lectures.h"
#include "app/shell/battery_service.h"
#include "platform/async/spawn.h"
#include "platform/log/log.h"
#include "platform/prefs/preferences.h"
#include "platform/time/clock.h"
#include "platform/time/iso8601.h"

#include <QFile>
#include <QNetworkAccessManager>

namespace tavoni {

namespace {
const QString audioPrefetchServiceTag = QStringLiteral("[prefetch] ");
} // namespace

AudioPrefetchService::AudioPrefetchService(Parts parts, QObject *parent)
    : QObject(parent)
    , m_parts(std::move(parts))
    // A plain manager: the signed links point at storage outside the backend, which must see neither the session
    // nor the app's headers.
    , m_network(new QNetworkAccessManager(this))
{
}

AudioPrefetchService::~AudioPrefetchService() = default;

void AudioPrefetchService::start()
{
    m_ticker = std::make_unique<JitteredTicker>(tickPeriod, [this] { async::spawn(tick(), audioPrefetchServiceTag); });
    async::spawn(tick(), audioPrefetchServiceTag);
}

void AudioPrefetchService::stop()
{
    m_ticker.reset();
}

bool AudioPrefetchService::isCellularEnabled() const
{
    // Without a preference store, or with the key never set, mobile data counts as not allowed.
    return m_parts.preferences && m_parts.preferences->getBool(cellularKey).value_or(false);
}

QCoro::Task<void> AudioPrefetchService::tick()
{
    // A tick that comes while a pass is still waiting returns at once and is not queued, so a pass
    // longer than the ticker's period does not overlap the next. The flag is set before the first
    // wait, which leaves no gap for a second tick.
    if (m_running)
        co_return;
    m_running = true;
    const QPointer<AudioPrefetchService> self(this);
    try {
        QCoro::Task<void> passing = pass();
        co_await std::move(passing);
    } catch (...) {
        // A failed pass must clear the flag too, or later ticks would return at once and
        // prefetching would stand still. The flag is a member, hence the check that the service
        // still exists.
        if (self)
            m_running = false;
        throw;
    }
    if (self)
        m_running = false;
}

QCoro::Task<void> AudioPrefetchService::pass()
{
    const QPointer<AudioPrefetchService> self(this);
    // The stamp is taken before the first wait, so a sign-out or a change of account during the
    // pass makes isCurrent answer false. The lambda captures the stamp and not the service, so it
    // can still be asked after the service is gone.
    const AccountStamp stamp = accountBoundary().captureAccount();
    const std::function<bool()> isCurrent = [stamp] { return accountBoundary().isCurrentAccount(stamp); };

    QCoro::Task<bool> checking = conditionsOk();
    const bool allowed = co_await std::move(checking);
    if (!allowed || !self || !m_parts.candidates)
        co_return;
    QCoro::Task<QStringList> listing = m_parts.candidates();
    const QStringList ids = co_await std::move(listing);
    if (!self || ids.isEmpty())
        co_return;

    for (const QString &id : ids) {
        if (!isCurrent())
            co_return;
        if (m_parts.storage) {
            QCoro::Task<std::optional<QString>> resolving = m_parts.storage->resolve(id);
            const std::optional<QString> local = co_await std::move(resolving);
            if (!self)
                co_return;
            // A lecture that already resolves to a local file costs neither a backend request nor
            // another battery check.
            if (local)
                continue;
        }
        if (m_parts.isBook && m_parts.isBook(id))
            continue;
        // Asked again for each lecture that needs a download, because the connection or the
        // battery may have changed while the one before it was loading.
        QCoro::Task<bool> rechecking = conditionsOk();
        const bool allowed = co_await std::move(rechecking);
        if (!self)
            co_return;
        // Leaves the loop and not the coroutine, so events for the files already downloaded in
        // this pass are still sent below.
        if (!allowed)
            break;
        if (!m_parts.api)
            co_return;
        QCoro::Task<AudioUrl> asking = m_parts.api->getAudioUrl(id);
        const AudioUrl answer = co_await std::move(asking);
        // The link was requested for the stamped account; if that account left during the request,
        // the pass ends before a file is named or written.
        if (!self || !isCurrent())
            co_return;
        if (!answer.url)
            continue; // the next pass asks again
        QCoro::Task<std::optional<qint64>> downloading
            = downloadAudio(id, answer.ext.value_or(QStringLiteral("m4a")), QUrl(*answer.url), isCurrent);
        const std::optional<qint64> size = co_await std::move(downloading);
        if (!self || !isCurrent())
            co_return;
        // No size means no finished file: the download failed, was stopped, or playback has the
        // lecture. Nothing is reported for it and the pass goes on with the next one.
        if (!size)
            continue;
        bool played = false;
        if (m_parts.playedWithin7d) {
            QCoro::Task<bool> looking = m_parts.playedWithin7d(id);
            played = co_await std::move(looking);
            if (!self)
                co_return;
        }
        // The event goes in under the stamp of the pass, not under whoever is signed in now. If
        // the account left during the lookup above, the next dropEventsIfAccountLeft() therefore
        // discards it.
        rememberEvent(stamp,
            { { QStringLiteral("task_id"), id },
                { QStringLiteral("prefetched_at"), time::formatIso(time::clock().now()) },
                { QStringLiteral("size_bytes"), *size }, { QStringLiteral("was_played_within_7d"), played } });
    }
    QCoro::Task<void> flushing = flushEvents();
    co_await std::move(flushing);
}

QCoro::Task<bool> AudioPrefetchService::conditionsOk()
{
    const QPointer<AudioPrefetchService> self(this);
    // The preference is passed inverted: the second argument is true when the user has not allowed
    // mobile data.
    QCoro::Task<AudioFetchSettings::Verdict> deciding
        = AudioFetchSettings::verdictNow(m_parts.links, !isCellularEnabled());
    const AudioFetchSettings::Verdict verdict = co_await std::move(deciding);
    if (verdict != AudioFetchSettings::Verdict::allowed || !self)
        co_return false;
    if (!m_parts.battery)
        co_return true;
    std::optional<BatteryStatus> battery;
    try {
        QCoro::Task<std::optional<BatteryStatus>> reading = m_parts.battery->status();
        battery = co_await std::move(reading);
    } catch (const std::exception &) {
        // A battery that cannot be read is no reason to hold back.
        co_return true;
    }
    // Power outweighs the level: 20 while charging passes, 60 on battery just passes, 59 on
    // battery does not. A status without a value passes as well.
    co_return !battery || battery->charging || battery->level >= minimumBatteryLevel;
}

QCoro::Task<std::optional<qint64>> AudioPrefetchService::downloadAudio(
    QString taskId, QString ext, QUrl url, std::function<bool()> isCurrent)
{
    const QPointer<AudioPrefetchService> self(this);
    if (!m_parts.storage)
        co_return std::nullopt;
    // Accepts both forms of extension: "m4a" becomes ".m4a", while ".m4a" stays as it is.
    if (!ext.startsWith(QLatin1Char('.')))
        ext.prepend(QLatin1Char('.'));
    QString target;
    try {
        QCoro::Task<QString> naming = m_parts.storage->fileForSave(taskId, ext);
        target = co_await std::move(naming);
    } catch (const std::exception &error) {
        log::write(audioPrefetchServiceTag + QStringLiteral("no cache file: ") + QString::fromUtf8(error.what()));
        co_return std::nullopt;
    }
    // This check has to follow the naming, since playbackOwns() looks for the partial file next to
    // the target path.
    if (!self || playbackOwns(taskId, target))
        co_return std::nullopt;
    // Taken after playbackOwns() found no claim, so an entry dated from here on means that
    // playback began during this download.
    const time::Instant startedAt = time::clock().now();
    // Handed to the download as its condition for going on. It turns false when the service is
    // gone, when the lecture or account may no longer be written for, or when playback starts
    // streaming the same lecture. `self` is tested first because the last test calls through it.
    std::function<bool()> keepGoing = [self, taskId, startedAt, isCurrent] {
        return self && PurgedLectures::allowsWrite(taskId, isCurrent) && !self->playbackStartedSince(taskId, startedAt);
    };
    QCoro::Task<std::optional<qint64>> downloading
        = downloadAudioInBackground(*m_network, std::move(url), target, std::move(keepGoing));
    co_return co_await std::move(downloading);
}

bool AudioPrefetchService::playbackOwns(const QString &taskId, const QString &target)
{
    if (!m_parts.registry)
        return false;
    const std::optional<time::Instant> since = m_parts.registry->since(taskId);
    if (!since)
        return false;
    // A stream that began 100 s ago owns the lecture whether or not its partial file exists yet;
    // one that began 130 s ago owns it only while that file is there.
    if (time::clock().now() - *since < streamGuard)
        return true;
    if (QFile::exists(CachingAudioSource::partFileOf(target)))
        return true;
    // Playback left this entry behind: its download is over.
    m_parts.registry->finished(taskId);
    return false;
}

bool AudioPrefetchService::playbackStartedSince(const QString &taskId, time::Instant t) const
{
    if (!m_parts.registry)
        return false;
    const std::optional<time::Instant> since = m_parts.registry->since(taskId);
    // The comparison includes equality, so a stream registered at the very instant the download
    // began still wins.
    return since && *since >= t;
}

void AudioPrefetchService::dropEventsIfAccountLeft()
{
    // The queue holds events of a single account, and the stamp is set exactly while the queue has
    // entries. Both are therefore cleared together.
    if (m_pendingStamp && !accountBoundary().isCurrentAccount(*m_pendingStamp)) {
        m_pendingEvents.clear();
        m_pendingStamp.reset();
    }
}

void AudioPrefetchService::rememberEvent(const AccountStamp &stamp, QVariantMap event)
{
    dropEventsIfAccountLeft();
    if (!m_pendingStamp)
        m_pendingStamp = stamp;
    m_pendingEvents.append(std::move(event));
}

QCoro::Task<void> AudioPrefetchService::flushEvents()
{
    dropEventsIfAccountLeft();
    if (m_pendingEvents.isEmpty() || !m_parts.api)
        co_return;
    const QPointer<AudioPrefetchService> self(this);
    // The batch and its stamp are copied before the wait, so that afterwards the code can tell
    // what was sent and for whom.
    const QList<QVariantMap> batch = m_pendingEvents;
    const std::optional<AccountStamp> sentFor = m_pendingStamp;
    QVariantList events;
    for (const QVariantMap &event : batch)
        events.append(event);
    try {
        QCoro::Task<void> sending = m_parts.api->postPrefetchBatch(events);
        co_await std::move(sending);
    } catch (const std::exception &error) {
        // Everything stays for the next flush.
        log::write(audioPrefetchServiceTag + QStringLiteral("report not sent: ") + QString::fromUtf8(error.what()));
        co_return;
    }
    if (!self || m_pendingStamp != sentFor)
        co_return;
    // Removes from the front only as many events as were sent: with 3 sent and 5 queued, the last
    // 2 stay for the next flush. The lower bound keeps the count within the queue.
    m_pendingEvents.remove(0, std::min(batch.size(), m_pendingEvents.size()));
    if (m_pendingEvents.isEmpty())
        m_pendingStamp.reset();
}

AudioPrefetchService::Parts audioPrefetchPartsOf(state::Ref &ref)
{
    AudioPrefetchService::Parts parts;
    parts.api = ref.watch(apiServiceProvider);
    parts.storage = ref.watch(audioStorageProvider)->get();
    parts.registry = ref.watch(audioStreamRegistryProvider)->get();
    parts.links = ref.watch(connectivityClientProvider)->get();
    parts.battery = ref.watch(batteryServiceProvider)->get();
    SyncService *sync = ref.watch(syncServiceProvider)->get();
    // `sync` is read before the lambda first suspends. The closure lives in the service's parts,
    // so the coroutine must not read a capture after a wait, when the service may be gone.
    parts.candidates = [sync]() -> QCoro::Task<QStringList> {
        QCoro::Task<QStringList> reading = sync->readRecent60dAudioIds();
        co_return co_await std::move(reading);
    };
    QPointer<LectureRepository> lectures = ref.watch(lectureRepositoryProvider);
    parts.isBook = [lectures](const QString &taskId) {
        try {
            // A lecture that is not cached, or whose lookup throws, counts as no book, so the pass
            // still asks the backend for its audio.
            const std::optional<Lecture> lecture = lectures ? lectures->getByServerId(taskId) : std::nullopt;
            return lecture && lecture->isBook();
        } catch (const std::exception &) {
            return false;
        }
    };
    return parts;
}

// Building the service does not begin any downloads; that takes a call to start() or tick().
const state::ServiceProvider<AudioPrefetchService> audioPrefetchServiceProvider { QStringLiteral("audioPrefetch"),
    state::Lifetime::KeepAlive, [](state::Ref &ref) {
        return new state::Service<AudioPrefetchService>(
            std::make_unique<AudioPrefetchService>(audioPrefetchPartsOf(ref)));
    } };

} // namespace tavoni

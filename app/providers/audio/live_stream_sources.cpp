#include "app/providers/audio/live_stream_sources.h"

#include "platform/state/ref.h"

#include "platform/async/spawn.h"

namespace tavoni {

namespace {

QCoro::Task<void> unregisterWhenFinished(
    std::weak_ptr<LiveStreamSources::Table> table, QString key, std::weak_ptr<StreamSource> weak)
{
    std::shared_ptr<StreamSource> entry = weak.lock();
    if (!entry)
        co_return;
    async::Future<bool> completion = entry->source->completion();
    entry.reset();
    const bool complete = co_await std::move(completion);
    entry = weak.lock();
    if (!entry)
        co_return;
    // A failed download leaves too: the relay would answer every later play of it with an error while its link
    // lives, so the next load must download again.
    entry->finished = complete;
    if (const std::shared_ptr<LiveStreamSources::Table> live = table.lock(); live && live->value(key) == entry)
        live->remove(key);
}

bool failed(const StreamSource &entry)
{
    return entry.source->shared()->snapshot().phase == CacheProgress::Phase::Failed;
}

void deleteLaterSource(CachingAudioSource *source)
{
    source->deleteLater();
}

} // namespace

bool LiveStreamSources::signedUrlStillUsable(time::Instant issuedAt, time::Instant now)
{
    return now < issuedAt + std::chrono::duration_cast<time::Micros>(urlLife);
}

std::pair<bool, std::shared_ptr<StreamSource>> LiveStreamSources::sourceFor(
    const QUrl &url, const QString &cacheFile, time::Instant requestedAt, time::Instant now)
{
    const std::shared_ptr<StreamSource> live = m_live->value(cacheFile);
    // The failure is checked here too: the watcher that unregisters it runs only after the failure was answered.
    if (live && !live->finished && !failed(*live) && signedUrlStillUsable(live->issuedAt, now))
        return { true, live };
    // A download still running on an expired link stops before the new one makes its files under the same names.
    if (live)
        live->source->cancel();
    auto entry = std::make_shared<StreamSource>(StreamSource {
        std::shared_ptr<CachingAudioSource>(new CachingAudioSource(url, cacheFile), deleteLaterSource), requestedAt });
    m_live->insert(cacheFile, entry);
    entry->source->start();
    async::spawn(unregisterWhenFinished(m_live, cacheFile, entry), QStringLiteral("[audio] "));
    return { false, entry };
}

const state::ServiceProvider<LiveStreamSources> liveStreamSourcesProvider { QStringLiteral("liveStreamSources"),
    state::Lifetime::KeepAlive,
    [](state::Ref &) { return new state::Service<LiveStreamSources>(std::make_unique<LiveStreamSources>()); } };

} // namespace tavoni

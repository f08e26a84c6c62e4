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
    // A failed download stays registered: it is no longer live once its link ages out.
    if (!complete || !entry)
        co_return;
    entry->finished = true;
    if (const std::shared_ptr<LiveStreamSources::Table> live = table.lock(); live && live->value(key) == entry)
        live->remove(key);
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
    if (const std::shared_ptr<StreamSource> live = m_live->value(cacheFile);
        live && !live->finished && signedUrlStillUsable(live->issuedAt, now))
        return { true, live };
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

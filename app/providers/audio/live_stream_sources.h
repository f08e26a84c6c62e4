#pragma once

#include "app/services/audio/caching_audio_source.h"
#include "platform/state/service.h"
#include "platform/time/instant.h"

#include <QHash>
#include <QString>
#include <QUrl>

#include <memory>

namespace tavoni {

/// A caching source of a stream with the time its signed link was asked for.
struct StreamSource
{
    std::shared_ptr<CachingAudioSource> source;
    time::Instant issuedAt;
    bool finished = false;
};

/// At most one live caching source per cache file, so a lecture is downloaded once while its link lives: a second
/// load of the lecture reuses the download under way instead of starting another with its new link. A download
/// that failed is never reused. It outlives the audio state, which is rebuilt at every sign-in.
class LiveStreamSources
{
public:
    /// How long a signed audio link stays usable after it was asked for.
    static constexpr std::chrono::seconds urlLife { 6600 };
    static bool signedUrlStillUsable(time::Instant issuedAt, time::Instant now);

    /// The live source of `cacheFile` when one is downloading and its link still lives (reused: true, `url` unused);
    /// otherwise a new source for `url`, registered in place of any older one (cancelled first) and started
    /// (reused: false).
    std::pair<bool, std::shared_ptr<StreamSource>> sourceFor(
        const QUrl &url, const QString &cacheFile, time::Instant requestedAt, time::Instant now);

    using Table = QHash<QString, std::shared_ptr<StreamSource>>;

private:
    // Shared with the watchers that unregister a finished download, which may outlive this.
    std::shared_ptr<Table> m_live = std::make_shared<Table>();
};

/// The run's live sources.
extern const state::ServiceProvider<LiveStreamSources> liveStreamSourcesProvider;

} // namespace tavoni

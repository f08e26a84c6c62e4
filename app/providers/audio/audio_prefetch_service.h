#pragma once

#include "app/core/account_boundary.h"
#include "app/core/jittered_ticker.h"
#include "app/shell/connectivity_client.h"
#include "platform/state/service.h"
#include "platform/time/instant.h"

#include <qcoro/qcorotask.h>

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace tavoni {

class ApiService;
class AudioStorage;
class AudioStreamRegistry;
class BatteryService;

namespace prefs {
class Preferences;
}

/// Downloads in the background, from sign-in to sign-out, the audio of the lectures played in the last 60 days, so
/// they later play from a local file instead of a stream. It runs only on Wi-Fi or an unmetered link (mobile data
/// only while the user allows it) and only while the device is on power or has enough battery; it keeps away from
/// a lecture playback is streaming, never writes for an account that left or a purged lecture, and reports each
/// finished download to the backend in batches.
class AudioPrefetchService : public QObject
{
    Q_OBJECT

public:
    static inline const QString cellularKey = QStringLiteral("prefetch_cellular_enabled");
    static constexpr std::chrono::seconds tickPeriod { 300 };
    static constexpr double minimumBatteryLevel = 60;
    /// A lecture whose stream started this recently is left to playback.
    static constexpr std::chrono::seconds streamGuard { 120 };

    struct Parts
    {
        QPointer<ApiService> api;
        AudioStorage *storage = nullptr;
        AudioStreamRegistry *registry = nullptr;
        /// Null: this machine reports no links (counted as Wi-Fi).
        QPointer<ConnectivityClient> links;
        /// Null: no battery to ask.
        BatteryService *battery = nullptr;
        /// Null: nothing remembered (Wi-Fi only).
        prefs::Preferences *preferences = nullptr;
        /// The lectures whose audio was played in the last 60 days.
        std::function<QCoro::Task<QStringList>()> candidates;
        /// Whether the cached lecture is a book, which has no audio.
        std::function<bool(const QString &taskId)> isBook;
        std::function<QCoro::Task<bool>(QString taskId)> playedWithin7d;
    };

    explicit AudioPrefetchService(Parts parts, QObject *parent = nullptr);
    ~AudioPrefetchService() override;

    /// Starts ticking: one pass at once, then one every 300 to 450 s. A running ticker is replaced.
    void start();
    /// Stops ticking; a pass under way ends by itself at its next account check.
    void stop();
    bool isRunning() const { return m_ticker != nullptr; }

    /// One pass over the candidates, unless one is under way. The ticker calls it; whoever must know when a pass
    /// ended awaits it.
    QCoro::Task<void> tick();

    bool isCellularEnabled() const;
    /// One download of a lecture's audio into its cache file; answers the bytes written or none. `isCurrent` says
    /// whether the account of the pass is still the signed-in one.
    QCoro::Task<std::optional<qint64>> downloadAudio(
        QString taskId, QString ext, QUrl url, std::function<bool()> isCurrent);

private:
    QCoro::Task<void> pass();
    QCoro::Task<bool> conditionsOk();
    bool playbackOwns(const QString &taskId, const QString &target);
    bool playbackStartedSince(const QString &taskId, time::Instant t) const;
    QCoro::Task<void> flushEvents();
    void dropEventsIfAccountLeft();
    void rememberEvent(const AccountStamp &stamp, QVariantMap event);

    Parts m_parts;
    QNetworkAccessManager *m_network;
    std::unique_ptr<JitteredTicker> m_ticker;
    bool m_running = false;
    QList<QVariantMap> m_pendingEvents;
    std::optional<AccountStamp> m_pendingStamp;
};

/// What the prefetch reads of the run's container; the play history answers "not played" and nothing is
/// remembered, until the composition root fills them in.
AudioPrefetchService::Parts audioPrefetchPartsOf(state::Ref &ref);

/// The run's prefetch.
extern const state::ServiceProvider<AudioPrefetchService> audioPrefetchServiceProvider;

} // namespace tavoni

#pragma once

#include "app/core/message_error.h"
#include "platform/async/future.h"

#include <qcoro/qcorotask.h>

#include <QSet>
#include <QString>

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace tavoni {

class AudioAssetStore;
class MediaUploadJobTransitions;
class NativeRecordingService;
class UploadAccountScope;

/// A stop of an account's uploads that could not be proven; the message is a Korean sentence.
class UploadStopError : public MessageError
{
public:
    using MessageError::MessageError;
};

/// Stops one account's upload work before a sign-out or an account switch and proves that it stopped: its
/// transfers cancelled, its runs and passes ended, its live recording stopped and its capture finished, and only
/// then its leases handed back. A stop that cannot be proven fails, and the owner stays pending so that the next
/// stop without an owner tries it again. UI thread only.
class UploadQuiesce
{
public:
    /// Cancels the owner's running work and answers what the stop must see end (runs and passes in progress).
    using StopOwner = std::function<std::vector<async::Future<void>>(const QString &ownerUserId)>;

    /// How long the stop waits for each run or pass before it counts as not stopped.
    static constexpr std::chrono::seconds awaitLimit { 15 };

    /// Everything handed in must outlive this object.
    UploadQuiesce(UploadAccountScope &scope, MediaUploadJobTransitions &transitions, NativeRecordingService &recorder,
        AudioAssetStore &assets, StopOwner stopOwner);

    /// Stops the owner; with none, the active owner and every owner whose earlier stop failed, all at once. A stop
    /// of an owner already being stopped shares its future.
    QCoro::Task<void> quiesce(std::optional<QString> ownerUserId);

private:
    async::Future<void> quiesceOwner(const QString &ownerUserId);
    QCoro::Task<void> prove(QString ownerUserId, qint64 generation, async::Promise<void> done);
    QCoro::Task<void> stopRecordingForOwner(QString ownerUserId, qint64 generation);

    UploadAccountScope &m_scope;
    MediaUploadJobTransitions &m_transitions;
    NativeRecordingService &m_recorder;
    AudioAssetStore &m_assets;
    StopOwner m_stopOwner;
    /// Owners whose stop has not yet succeeded, in the order they were first stopped.
    std::vector<QString> m_pendingOwners;
    /// What each owner's stop must still see end.
    std::map<QString, std::vector<async::Future<void>>> m_waits;
    std::map<QString, async::Future<void>> m_inFlight;
};

} // namespace tavoni

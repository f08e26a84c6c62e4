#pragma once

#include "app/services/api/capabilities_api.h"
#include "platform/state/service.h"
#include "platform/time/instant.h"

#include <qcoro/qcorotask.h>

#include <optional>

namespace tavoni {

/// Whether the server speaks the upload protocol this app sends, read from the capability probe. Each predicate
/// keeps its own answer for 5 s on the monotonic clock and never shares a probe with the other; a failed probe reads
/// as false for those 5 s too, so a server that is down is not asked on every wake. Never fails. UI thread only.
class UploadCapabilities
{
public:
    /// `api` must outlive this object and every read it started.
    explicit UploadCapabilities(CapabilitiesApi &api);

    /// The server queues uploads by processing attempt and session generation.
    QCoro::Task<bool> hasUploadV2Queue();
    /// The server lets a client recover a processing attempt (contract version 2 or later).
    QCoro::Task<bool> supportsAttemptRecovery();
    /// The kept answer of `hasUploadV2Queue` is false because its probe failed (no answer in time, a refused
    /// connection, a server fault), not because the server said so.
    bool queueProbeFailed() const { return m_queue && m_queue->failed; }

    /// Reads of the same predicate within this long of its last probe take the kept answer.
    static constexpr time::Micros cacheWindow { 5'000'000 };

private:
    struct Cached
    {
        bool value = false;
        time::Micros takenAt { 0 };
        bool failed = false;
    };
    using Predicate = bool (*)(const UploadContract &contract);

    QCoro::Task<bool> read(std::optional<Cached> *cache, Predicate predicate);

    CapabilitiesApi &m_api;
    std::optional<Cached> m_queue;
    std::optional<Cached> m_recovery;
};

/// The run's upload capability reads over the backend's capability probe.
extern const state::ServiceProvider<UploadCapabilities> uploadCapabilitiesProvider;

} // namespace tavoni

/*
 * Turns the server's capability probe into two yes-or-no answers. Both public reads run the same
 * routine and differ only in the cache slot and the predicate they hand it. The slot is
 * overwritten after every probe, whether it succeeded or threw.
 */
#include "app/services/upload/upload_capabilities.h"

#include "app/services/api/shell_api_adapters.h"
#include "platform/state/ref.h"
#include "platform/time/clock.h"

namespace tavoni {

namespace {

bool queuesByAttempt(const UploadContract &contract)
{
    return contract.processingAttempts && contract.sessionGeneration && contract.autoQueue;
}

bool recoversAttempts(const UploadContract &contract)
{
    // A version sent as text ("2") is not a version this client understands.
    return contract.version && *contract.version >= 2;
}

} // namespace

UploadCapabilities::UploadCapabilities(CapabilitiesApi &api)
    : m_api(api)
{
}

QCoro::Task<bool> UploadCapabilities::hasUploadV2Queue()
{
    return read(&m_queue, &queuesByAttempt);
}

QCoro::Task<bool> UploadCapabilities::supportsAttemptRecovery()
{
    return read(&m_recovery, &recoversAttempts);
}

QCoro::Task<bool> UploadCapabilities::read(std::optional<Cached> *cache, Predicate predicate)
{
    // Age counts from the end of the probe: an answer stored at 10 s serves reads until just
    // before 15 s. Reads that overlap while no fresh answer is kept each send their own probe.
    if (*cache && time::clock().monotonic() - (*cache)->takenAt < cacheWindow)
        co_return (*cache)->value;

    bool value = false;
    bool failed = false;
    try {
        const Capabilities capabilities = co_await m_api.getCapabilities();
        // An answer without an upload contract gives false but leaves `failed` unset, so it counts
        // as the server's own word.
        value = capabilities.uploadContract && predicate(*capabilities.uploadContract);
    } catch (...) {
        failed = true;
    }
    *cache = Cached { value, time::clock().monotonic(), failed };
    co_return value;
}

const state::ServiceProvider<UploadCapabilities> uploadCapabilitiesProvider { QStringLiteral("uploadCapabilities"),
    state::Lifetime::KeepAlive, [](state::Ref &ref) {
        return new state::Service(std::make_unique<UploadCapabilities>(*ref.watch(capabilitiesApiProvider)->get()));
    } };

} // namespace tavoni

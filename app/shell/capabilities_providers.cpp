/*
 * Loads the backend's feature switches and derives one boolean per feature from them.
 * `CapabilitiesNotifier` starts its request on construction and signals once the outcome is
 * stored; each `CapabilityFlagNotifier` recomputes its switch on that signal and passes on only
 * real changes. The flag providers watch the same capabilities provider, so they draw on one
 * shared answer.
 */
#include "app/shell/capabilities_providers.h"

#include "app/services/api/capabilities_api.h"
#include "app/services/api/shell_api_adapters.h"
#include "platform/async/guard.h"
#include "platform/async/spawn.h"
#include "platform/state/container.h"

#include <stdexcept>

namespace tavoni {

CapabilitiesNotifier::CapabilitiesNotifier(state::Ref ref)
    : m_ref(std::move(ref))
{
    async::spawn(fetch(this), QStringLiteral("[capabilities] "));
}

QCoro::Task<void> CapabilitiesNotifier::fetch(QPointer<CapabilitiesNotifier> self)
{
    // The outcome stays in locals until the notifier is known to have outlived the request.
    std::optional<Capabilities> value;
    std::exception_ptr failure;
    try {
        CapabilitiesApi *api = self->m_ref.container()->read(capabilitiesApiProvider)->get();
        // Thrown inside the try, so a missing client ends as a stored failure like a failed
        // request.
        if (!api)
            throw std::runtime_error("no backend client");
        value = co_await api->getCapabilities();
    } catch (...) {
        failure = std::current_exception();
    }
    // The notifier may have been destroyed or its ref ended during the await; its members must not
    // be touched before this check.
    if (!self || !self->m_ref.alive())
        co_return;
    if (value) {
        self->m_ref.keepAlive();
        self->m_value = std::move(value);
    } else {
        self->m_failure = failure;
        self->m_error = async::describeFailure(failure);
    }
    Q_EMIT self->stateChanged();
}

CapabilityFlagNotifier::CapabilityFlagNotifier(state::Ref ref, CapabilitiesNotifier *capabilities, QString key)
    : m_ref(std::move(ref))
    , m_capabilities(capabilities)
    , m_key(std::move(key))
{
    connect(capabilities, &CapabilitiesNotifier::stateChanged, this,
        async::guarded(QStringLiteral("[capabilities] "), this, &CapabilityFlagNotifier::update));
    // The capabilities may have arrived before this object existed, and their signal would not
    // come again.
    update();
}

void CapabilityFlagNotifier::update()
{
    bool enabled = false;
    // The pointer turns null when the capabilities object is destroyed, which reads as off.
    if (m_capabilities && m_capabilities->value()) {
        enabled = m_capabilities->value()->enabled(m_key);
    }
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    Q_EMIT enabledChanged();
}

namespace {

state::Provider<CapabilityFlagNotifier>::Create flagOf(const char *key)
{
    // The lambda keeps the bare pointer, so `key` must outlive the provider; string literals do.
    return [key](state::Ref &ref) {
        return new CapabilityFlagNotifier(ref, ref.watch(capabilitiesProvider), QString::fromLatin1(key));
    };
}

} // namespace

const state::Provider<CapabilitiesNotifier> capabilitiesProvider { QStringLiteral("capabilities"),
    state::Lifetime::AutoDispose, [](state::Ref &ref) { return new CapabilitiesNotifier(ref); } };

const state::Provider<CapabilityFlagNotifier> youtubeIngestEnabledProvider { QStringLiteral("youtubeIngestEnabled"),
    state::Lifetime::AutoDispose, flagOf("youtube_ingest") };

const state::Provider<CapabilityFlagNotifier> pdfIngestEnabledProvider { QStringLiteral("pdfIngestEnabled"),
    state::Lifetime::AutoDispose, flagOf("pdf_ingest") };

} // namespace tavoni

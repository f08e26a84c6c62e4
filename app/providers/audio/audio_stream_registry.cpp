/*
 * Looks up when playback began streaming a lecture, and lets late clean-up work remove its entry
 * through a weak handle to the table.
 */
#include "app/providers/audio/audio_stream_registry.h"

#include "platform/state/ref.h"

namespace tavoni {

std::optional<time::Instant> AudioStreamRegistry::since(const QString &taskId) const
{
    const auto found = m_since->constFind(taskId);
    return found == m_since->cend() ? std::nullopt : std::optional(*found);
}

void AudioStreamRegistry::finished(const std::weak_ptr<Table> &handle, const QString &taskId)
{
    // The registry owns the table, so once it is destroyed the lock yields null and the call does
    // nothing.
    if (const std::shared_ptr<Table> table = handle.lock())
        table->remove(taskId);
}

const state::ServiceProvider<AudioStreamRegistry> audioStreamRegistryProvider { QStringLiteral("audioStreamRegistry"),
    state::Lifetime::KeepAlive,
    [](state::Ref &) { return new state::Service<AudioStreamRegistry>(std::make_unique<AudioStreamRegistry>()); } };

} // namespace tavoni

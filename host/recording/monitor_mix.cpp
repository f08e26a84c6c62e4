#include "host/recording/monitor_mix.h"

#include <algorithm>

namespace tavoni {

namespace {

constexpr std::int64_t kChannels = 2;

} // namespace

void MonitorMix::restart()
{
    m_mix.clear();
    m_emitted = 0;
}

void MonitorMix::add(Place &place, const std::int16_t *data, std::uint32_t frames, std::int64_t capturedAt)
{
    // A monitor hears nothing while its stream is starved or stopped, so counting frames alone would leave it ever
    // further behind until all it hears is too late; once it trails its capture times by more than their noise,
    // it continues where they say.
    if (!place.placed || capturedAt - place.next > kLargestTrail) {
        place.next = std::max(m_emitted, capturedAt);
        place.placed = true;
    }
    const std::int64_t first = place.next;
    place.next += frames;
    // Frames before what was already handed on are too late to be heard.
    const std::int64_t skip = std::clamp<std::int64_t>(m_emitted - first, 0, frames);
    if (skip == std::int64_t(frames))
        return;
    const std::int64_t offset = (first + skip - m_emitted) * kChannels;
    const auto needed = std::size_t(offset + (std::int64_t(frames) - skip) * kChannels);
    if (m_mix.size() < needed)
        m_mix.resize(needed, 0.0f);
    if (!data)
        return;
    for (std::int64_t i = skip * kChannels; i < std::int64_t(frames) * kChannels; ++i)
        m_mix[std::size_t(offset + i - skip * kChannels)] += float(data[i]);
}

std::vector<std::int16_t> MonitorMix::take(std::uint32_t frames)
{
    std::vector<std::int16_t> out(std::size_t(frames) * kChannels);
    for (std::int16_t &sample : out) {
        float value = 0.0f;
        if (!m_mix.empty()) {
            value = m_mix.front();
            m_mix.pop_front();
        }
        sample = std::int16_t(std::clamp(value, -32'768.0f, 32'767.0f));
    }
    m_emitted += frames;
    return out;
}

} // namespace tavoni

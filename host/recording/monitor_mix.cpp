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
    // What a monitor heard before the stretch began belongs to no recording, as with the other inputs; once
    // placed, a monitor continues frame by frame, however early its capture times say it is.
    if (!place.placed && capturedAt < 0) {
        const auto early = std::uint32_t(std::min<std::int64_t>(-capturedAt, frames));
        if (data)
            data += std::size_t(early) * kChannels;
        frames -= early;
        capturedAt += early;
        if (frames == 0)
            return;
    }
    // A monitor hears nothing while its stream is starved or stopped, so counting frames alone would leave it ever
    // further behind; once it trails its capture times by more than their noise, it continues where they say.
    if (!place.placed || capturedAt - place.next > kLargestTrail) {
        place.next = capturedAt;
        place.placed = true;
    }
    // What comes later than the mix was handed on (a server starved for longer than the mix waits) is still
    // heard, as soon as it can be: a moment late is better than a hole.
    place.next = std::max(place.next, m_emitted);
    const auto offset = std::size_t((place.next - m_emitted) * kChannels);
    place.next += frames;
    const std::size_t needed = offset + std::size_t(frames) * kChannels;
    if (m_mix.size() < needed)
        m_mix.resize(needed, 0.0f);
    if (!data)
        return;
    for (std::size_t i = 0; i < std::size_t(frames) * kChannels; ++i)
        m_mix[offset + i] += float(data[i]);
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

#include "host/recording/audio_clock.h"

#include "host/recording/capture_mixer.h"

#include "host/recording/audio_error.h"

#include "host/recording/libav.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

namespace tavoni {

namespace {

constexpr std::uint32_t kMaxPacketFrames = 88'200;
constexpr std::size_t kMaxPending = 88'200;
constexpr std::size_t kMaxObservations = 88'200;
constexpr Ticks100ns kObservationWindow = kTicksPerSecond;
constexpr double kShortestMeasuredSpan = 0.25; // seconds
constexpr Ticks100ns kCorrectionInterval = kTicksPerSecond / 4;
constexpr double kStepTolerance = 0.02;
constexpr Ticks100ns kStepToleranceFloor = 2 * kTicksPerMillisecond;
constexpr double kRateTolerance = 0.01;
constexpr double kLargestPositionError = 4'410.0;
constexpr double kLargestCorrection = 0.0005;
constexpr double kLargestRatioChangePerSecond = 0.002;
/// Far beyond any session, yet small enough that a position derived from it cannot overflow.
constexpr double kLargestStartOffset = 1e15;
/// Output samples over which the converter spreads a rate change. It is set again at every ratio change, long
/// before it runs out, so it only fixes the resolution of the ratio: one part in 2^30.
constexpr int kCompensationDistance = 1 << 30;
/// The converter reports its delay in this fraction of an input sample.
constexpr std::int64_t kDelaySubdivision = 1024;

/// Every clock failure is the input's: the session ends with it, and a channel call reports the source as
/// unavailable.
[[noreturn]] void fail(const std::string &text)
{
    throw AudioError(AudioErrorCode::SourceUnavailable, text);
}

void check(int result)
{
    if (result >= 0)
        return;
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    libav().av_strerror(result, text, sizeof text);
    fail(std::string("음성 시계 변환 실패: ") + text);
}

} // namespace

void AudioClock::ConverterDeleter::operator()(SwrContext *converter) const
{
    libav().swr_free(&converter);
}

AudioClock::AudioClock()
{
    // Mono float in and out at the timeline rate; the rate difference of the device comes in as compensation.
    // Resampling is on from the start, so the converter's delay does not change when the first compensation
    // arrives, and all filter phases are built at once (not only the one an exact 1:1 ratio needs).
    SwrContext *converter = nullptr;
    AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
    const bool made = libav().swr_alloc_set_opts2(&converter, &mono, AV_SAMPLE_FMT_FLT, kTimelineRate, &mono,
                          AV_SAMPLE_FMT_FLT, kTimelineRate, 0, nullptr)
            >= 0
        && libav().av_opt_set_int(converter, "flags", SWR_FLAG_RESAMPLE, 0) >= 0
        && libav().av_opt_set_int(converter, "exact_rational", 0, 0) >= 0 && libav().swr_init(converter) >= 0;
    m_converter.reset(converter);
    if (!made)
        fail("음성 시계 변환기를 만들 수 없습니다.");
}

AudioClock::~AudioClock() = default;

void AudioClock::reset(std::uint64_t generation, Ticks100ns anchorTime, std::int64_t startPosition)
{
    // Initialising again drops what the converter buffered and its compensation.
    check(libav().swr_init(m_converter.get()));
    m_pending.clear();
    m_observations.clear();
    m_generation = generation;
    m_nextDevicePosition = 0;
    m_anchorTime = anchorTime;
    m_startPosition = startPosition;
    m_firstPacketTime = 0;
    m_lastPacketTime = 0;
    m_outputPosition = startPosition;
    m_basePosition = startPosition;
    m_lastCorrectionTime = 0;
    m_deviceRate = 0;
    m_lastPacketFrames = 0;
    m_ratio = 1.0;
    m_appliedRatio = 1.0;
    m_correction = 0.0;
    m_started = false;
    m_finished = false;
}

void AudioClock::addPacket(const CapturePacket &packet, CaptureMixer &mixer, int inputIndex)
{
    const bool silent = packet.flags & CapturePacket::kSilent;
    if (m_finished || packet.generation != m_generation || packet.frames < 1 || packet.frames > kMaxPacketFrames
        || (packet.channels != 1 && packet.channels != 2) || packet.sampleRate != kTimelineRate
        || (!silent && packet.samples.size() != std::size_t(packet.frames) * packet.channels))
        fail("음성 패킷의 세대·형식·길이가 일치하지 않습니다.");
    if (packet.flags & CapturePacket::kTimestampError)
        fail("음성 입력 연속성이 끊겼습니다.");

    if (!m_started) {
        // A discontinuity before the first packet means nothing: there is no earlier audio to be out of step with.
        if (packet.time < m_anchorTime)
            fail("음성 입력의 시작 시각이 녹음 요청보다 빠릅니다.");
        m_firstPacketTime = m_lastPacketTime = m_lastCorrectionTime = packet.time;
        m_deviceRate = packet.sampleRate;
        m_ratio = double(kTimelineRate) / m_deviceRate;
        // The input's first sample lands as late on the timeline as its first frame was captured after the anchor.
        const double offset = std::min(
            (double(packet.time) - double(m_anchorTime)) * kTimelineRate / kTicksPerSecond, kLargestStartOffset);
        m_outputPosition = m_basePosition = m_startPosition + std::llround(offset);
        m_started = true;
        m_observations.push_back({ packet.devicePosition, packet.time });
    } else {
        followDeviceClock(packet);
    }

    if (packet.devicePosition > std::numeric_limits<std::uint64_t>::max() - packet.frames)
        fail("음성 장치 위치가 범위를 넘었습니다.");
    m_nextDevicePosition = packet.devicePosition + packet.frames;
    m_lastPacketFrames = packet.frames;

    if (m_pending.size() + packet.frames > kMaxPending)
        fail("음성 시계 변환 입력 버퍼가 찼습니다.");
    const std::size_t first = m_pending.size();
    if (silent) {
        m_pending.resize(first + packet.frames, 0.0f);
    } else {
        m_pending.resize(first + packet.frames);
        const float channels = float(packet.channels);
        const float *in = packet.samples.data();
        for (std::uint32_t frame = 0; frame < packet.frames; ++frame) {
            float mono = 0.0f;
            for (std::uint32_t c = 0; c < packet.channels; ++c)
                mono += *in++ / channels;
            if (!std::isfinite(mono)) {
                m_pending.resize(first);
                fail("음성 입력에 유효하지 않은 표본이 있습니다.");
            }
            m_pending[first + frame] = mono;
        }
    }
    convert(mixer, inputIndex, false);
}

void AudioClock::followDeviceClock(const CapturePacket &packet)
{
    if (packet.flags & CapturePacket::kDataDiscontinuity)
        fail("음성 입력 연속성이 끊겼습니다.");
    if (packet.devicePosition != m_nextDevicePosition || packet.time <= m_lastPacketTime)
        fail("음성 장치 위치 또는 시각이 건너뛰었습니다.");

    // The previous packet's duration against the time step to this one, compared in 100-ns units so the
    // tolerance's edges (2 ms, 2 %) are met exactly.
    const double stepTicks = double(packet.time - m_lastPacketTime);
    const double expectedTicks = double(m_lastPacketFrames) * kTicksPerSecond / m_deviceRate;
    if (std::abs(stepTicks - expectedTicks) > std::max(kStepTolerance * expectedTicks, double(kStepToleranceFloor)))
        fail("음성 장치의 시각이 불연속입니다.");
    const double step = stepTicks / kTicksPerSecond;

    // Keep about one second of packet starts: the oldest kept one is the youngest that is at least 1 s old.
    m_observations.push_back({ packet.devicePosition, packet.time });
    while (m_observations.size() > 2) {
        if (packet.time - m_observations[1].time < kObservationWindow) {
            if (m_observations.size() > kMaxObservations)
                fail("음성 장치 시계 관측 버퍼가 찼습니다.");
            break;
        }
        m_observations.pop_front();
    }

    const Observation &oldest = m_observations.front();
    const double span = double(packet.time - oldest.time) / kTicksPerSecond;
    if (span >= kShortestMeasuredSpan) {
        const double measured = double(packet.devicePosition - oldest.devicePosition) / span;
        if (std::abs(measured / m_deviceRate - 1.0) > kRateTolerance)
            fail("음성 장치 속도가 지원 범위를 벗어났습니다.");

        // The measured rate alone would let small errors add up; the correction pulls the output back towards
        // where wall-clock time says it should be.
        if (packet.time - m_lastCorrectionTime >= kCorrectionInterval) {
            const double expected
                = double(m_basePosition) + double(packet.time - m_firstPacketTime) * kTimelineRate / kTicksPerSecond;
            const double error = expected - predictOutputPosition();
            if (std::abs(error) > kLargestPositionError)
                fail("음성 출력 위치와 장치 시계가 크게 어긋났습니다.");
            m_correction = std::clamp(error / (2.0 * m_deviceRate), -kLargestCorrection, kLargestCorrection);
            m_lastCorrectionTime = packet.time;
        }

        // Bounded slew: a sudden ratio jump would be heard as a pitch wobble.
        const double target = double(kTimelineRate) / measured + m_correction;
        const double largestChange = kLargestRatioChangePerSecond * step;
        m_ratio += std::clamp(target - m_ratio, -largestChange, largestChange);
    }
    m_lastPacketTime = packet.time;
}

void AudioClock::applyRatio()
{
    if (m_ratio == m_appliedRatio)
        return;
    // The converter takes a rate change as extra (or fewer) output samples over a distance of output samples:
    // a ratio r asks for one input sample every 1/r output samples.
    const double delta = std::round(double(kCompensationDistance) * (1.0 - 1.0 / m_ratio));
    check(libav().swr_set_compensation(m_converter.get(), int(delta), kCompensationDistance));
    m_appliedRatio = m_ratio;
}

void AudioClock::convert(CaptureMixer &mixer, int inputIndex, bool final)
{
    applyRatio();
    // The converter takes all the input at once and keeps what it cannot place yet, so nothing waits here; its
    // output comes in blocks of the local buffer. Asking with an input of no samples drains buffered output;
    // asking without any input flushes the tail.
    const auto *in = reinterpret_cast<const std::uint8_t *>(m_pending.data());
    int count = int(m_pending.size());
    for (;;) {
        auto *out = reinterpret_cast<std::uint8_t *>(m_output.data());
        const int produced = libav().swr_convert(m_converter.get(), &out, int(m_output.size()), &in, count);
        check(produced);
        writeOutput(mixer, inputIndex, produced);
        count = 0;
        if (produced < int(m_output.size()))
            break;
    }
    m_pending.clear();
    if (!final)
        return;
    // The flushed tail is padding beyond the last input sample, rounded up to whole samples; cut it so the input
    // ends on the timeline where its last sample's time says.
    const std::int64_t end = std::llround(predictOutputPosition());
    for (;;) {
        auto *out = reinterpret_cast<std::uint8_t *>(m_output.data());
        const int produced = libav().swr_convert(m_converter.get(), &out, int(m_output.size()), nullptr, 0);
        check(produced);
        if (produced == 0)
            break;
        writeOutput(mixer, inputIndex, int(std::clamp<std::int64_t>(end - m_outputPosition, 0, produced)));
    }
}

void AudioClock::writeOutput(CaptureMixer &mixer, int inputIndex, int produced)
{
    if (produced == 0)
        return;
    if (produced > int(m_output.size()))
        fail("음성 시계 변환기의 소비 길이가 올바르지 않습니다.");
    mixer.write(inputIndex, m_outputPosition, m_output.data(), produced);
    m_outputPosition += produced;
}

double AudioClock::predictOutputPosition() const
{
    // Where the output would end if the input stopped now: the converter's delay is the input it holds beyond
    // the next output sample, and it comes out at the current ratio.
    const std::int64_t delay
        = libav().swr_get_delay(m_converter.get(), std::int64_t(kTimelineRate) * kDelaySubdivision);
    if (delay < 0 || delay > std::int64_t(kMaxPending) * kDelaySubdivision)
        fail("음성 시계 변환기의 소비 길이가 올바르지 않습니다.");
    return double(m_outputPosition) + double(delay) / double(kDelaySubdivision) * m_ratio;
}

void AudioClock::flushTail(CaptureMixer &mixer, int inputIndex)
{
    if (m_finished)
        return;
    if (!m_started)
        fail("음성 입력이 시작되지 않았습니다.");
    convert(mixer, inputIndex, true);
    if (!mixer.slotStarted(inputIndex))
        fail("입력에서 음성 프레임을 받지 못했습니다.");
    mixer.finish(inputIndex);
    m_finished = true;
}

} // namespace tavoni

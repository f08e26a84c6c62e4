#include "host/recording/audio_clock.h"

#include "host/recording/capture_mixer.h"

#include <samplerate.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

namespace tavoni {

namespace {

constexpr double kTicksPerSecond = 10'000'000.0;
constexpr std::uint32_t kMaxPacketFrames = 88'200;
constexpr std::size_t kMaxPending = 88'200;
constexpr std::size_t kMaxObservations = 88'200;
constexpr std::int64_t kObservationWindow = 10'000'000;
constexpr double kShortestMeasuredSpan = 0.25;
constexpr std::int64_t kCorrectionInterval = 2'500'000;
constexpr double kStepTolerance = 0.02;
constexpr double kStepToleranceFloorTicks = 20'000.0;
constexpr double kRateTolerance = 0.01;
constexpr double kLargestPositionError = 4'410.0;
constexpr double kLargestCorrection = 0.0005;
constexpr double kLargestRatioChangePerSecond = 0.002;
constexpr std::int64_t kLargestPrediction = 88'200;
/// Far beyond any session, yet small enough that a position derived from it cannot overflow.
constexpr double kLargestStartOffset = 1e15;

[[noreturn]] void converterFailure(int error)
{
    throw std::runtime_error(std::string("음성 시계 변환 실패: ") + src_strerror(error));
}

} // namespace

void AudioClock::ConverterDeleter::operator()(SRC_STATE_tag *state) const
{
    src_delete(state);
}

AudioClock::AudioClock()
{
    int error = 0;
    m_converter.reset(src_new(SRC_SINC_MEDIUM_QUALITY, 1, &error));
    if (!m_converter)
        throw std::runtime_error("음성 시계 변환기를 만들 수 없습니다.");
}

AudioClock::~AudioClock() = default;

void AudioClock::reset(std::uint64_t generation, std::int64_t anchorTime, std::int64_t startPosition)
{
    if (const int error = src_reset(m_converter.get()))
        converterFailure(error);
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
        throw std::runtime_error("음성 패킷의 세대·형식·길이가 일치하지 않습니다.");
    if (packet.flags & CapturePacket::kTimestampError)
        throw std::runtime_error("음성 입력 연속성이 끊겼습니다.");

    if (!m_started) {
        // A discontinuity before the first packet means nothing: there is no earlier audio to be out of step with.
        if (packet.time < m_anchorTime)
            throw std::runtime_error("음성 입력의 시작 시각이 녹음 요청보다 빠릅니다.");
        m_firstPacketTime = m_lastPacketTime = m_lastCorrectionTime = packet.time;
        m_deviceRate = packet.sampleRate;
        m_ratio = double(kTimelineRate) / m_deviceRate;
        if (const int error = src_set_ratio(m_converter.get(), m_ratio))
            converterFailure(error);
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
        throw std::runtime_error("음성 장치 위치가 범위를 넘었습니다.");
    m_nextDevicePosition = packet.devicePosition + packet.frames;
    m_lastPacketFrames = packet.frames;

    if (m_pending.size() + packet.frames > kMaxPending)
        throw std::runtime_error("음성 시계 변환 입력 버퍼가 찼습니다.");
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
                throw std::runtime_error("음성 입력에 유효하지 않은 표본이 있습니다.");
            }
            m_pending[first + frame] = mono;
        }
    }
    convert(mixer, inputIndex, false);
}

void AudioClock::followDeviceClock(const CapturePacket &packet)
{
    if (packet.flags & CapturePacket::kDataDiscontinuity)
        throw std::runtime_error("음성 입력 연속성이 끊겼습니다.");
    if (packet.devicePosition != m_nextDevicePosition || packet.time <= m_lastPacketTime)
        throw std::runtime_error("음성 장치 위치 또는 시각이 건너뛰었습니다.");

    // The previous packet's duration against the time step to this one, compared in 100-ns units so the
    // tolerance's edges (2 ms, 2 %) are met exactly.
    const double stepTicks = double(packet.time - m_lastPacketTime);
    const double expectedTicks = double(m_lastPacketFrames) * kTicksPerSecond / m_deviceRate;
    if (std::abs(stepTicks - expectedTicks) > std::max(kStepTolerance * expectedTicks, kStepToleranceFloorTicks))
        throw std::runtime_error("음성 장치의 시각이 불연속입니다.");
    const double step = stepTicks / kTicksPerSecond;

    // Keep about one second of packet starts: the oldest kept one is the youngest that is at least 1 s old.
    m_observations.push_back({ packet.devicePosition, packet.time });
    while (m_observations.size() > 2) {
        if (packet.time - m_observations[1].time < kObservationWindow) {
            if (m_observations.size() > kMaxObservations)
                throw std::runtime_error("음성 장치 시계 관측 버퍼가 찼습니다.");
            break;
        }
        m_observations.pop_front();
    }

    const Observation &oldest = m_observations.front();
    const double span = double(packet.time - oldest.time) / kTicksPerSecond;
    if (span >= kShortestMeasuredSpan) {
        const double measured = double(packet.devicePosition - oldest.devicePosition) / span;
        if (std::abs(measured / m_deviceRate - 1.0) > kRateTolerance)
            throw std::runtime_error("음성 장치 속도가 지원 범위를 벗어났습니다.");

        // The measured rate alone would let small errors add up; the correction pulls the output back towards
        // where wall-clock time says it should be.
        if (packet.time - m_lastCorrectionTime >= kCorrectionInterval) {
            const double expected
                = double(m_basePosition) + double(packet.time - m_firstPacketTime) * kTimelineRate / kTicksPerSecond;
            const double error = expected - double(predictOutputPosition());
            if (std::abs(error) > kLargestPositionError)
                throw std::runtime_error("음성 출력 위치와 장치 시계가 크게 어긋났습니다.");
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

void AudioClock::convert(CaptureMixer &mixer, int inputIndex, bool final)
{
    for (;;) {
        std::size_t count = m_pending.size();
        if (!final) {
            if (count <= kHeldBack)
                return;
            count -= kHeldBack;
        }
        const float dummy = 0.0f;
        SRC_DATA data {};
        data.data_in = count > 0 ? m_pending.data() : &dummy;
        data.input_frames = long(count);
        data.data_out = m_output.data();
        data.output_frames = long(m_output.size());
        data.end_of_input = final ? 1 : 0;
        data.src_ratio = m_ratio;
        if (const int error = src_process(m_converter.get(), &data))
            converterFailure(error);
        const long used = data.input_frames_used;
        const long produced = data.output_frames_gen;
        if (used < 0 || produced < 0 || std::size_t(used) > count)
            throw std::runtime_error("음성 시계 변환기의 소비 길이가 올바르지 않습니다.");
        m_pending.erase(m_pending.begin(), m_pending.begin() + used);
        if (produced > 0) {
            mixer.write(inputIndex, m_outputPosition, m_output.data(), produced);
            m_outputPosition += produced;
        }
        if (used == 0 && produced == 0) {
            if (final && !m_pending.empty())
                throw std::runtime_error("음성 시계 변환기가 마지막 입력을 소비하지 못했습니다.");
            return;
        }
        if (!final && m_pending.size() <= kHeldBack)
            return;
    }
}

std::int64_t AudioClock::predictOutputPosition()
{
    // Flushing a copy tells where the output would end if the pending input were the last, without
    // disturbing the real converter.
    int error = 0;
    const Converter clone(src_clone(m_converter.get(), &error));
    if (error)
        converterFailure(error);
    if (!clone)
        throw std::runtime_error("음성 시계 상태 복제 실패");

    std::size_t offset = 0;
    std::int64_t counted = 0;
    for (;;) {
        const std::size_t left = m_pending.size() - offset;
        const float dummy = 0.0f;
        SRC_DATA data {};
        data.data_in = left > 0 ? m_pending.data() + offset : &dummy;
        data.input_frames = long(left);
        data.data_out = m_output.data();
        data.output_frames = long(m_output.size());
        data.end_of_input = 1;
        data.src_ratio = m_ratio;
        if (const int processError = src_process(clone.get(), &data))
            converterFailure(processError);
        const long used = data.input_frames_used;
        const long produced = data.output_frames_gen;
        if (used < 0 || produced < 0 || std::size_t(used) > left)
            throw std::runtime_error("음성 시계 복제본의 길이가 올바르지 않습니다.");
        offset += std::size_t(used);
        counted += produced;
        if (counted > kLargestPrediction)
            throw std::runtime_error("음성 시계 복제본 버퍼가 범위를 넘었습니다.");
        if (used == 0 && produced == 0) {
            if (offset < m_pending.size())
                throw std::runtime_error("음성 시계 복제본이 입력을 소비하지 못했습니다.");
            return m_outputPosition + counted;
        }
    }
}

void AudioClock::flushTail(CaptureMixer &mixer, int inputIndex)
{
    if (m_finished)
        return;
    if (!m_started)
        throw std::runtime_error("음성 입력이 시작되지 않았습니다.");
    convert(mixer, inputIndex, true);
    if (!mixer.slotStarted(inputIndex))
        throw std::runtime_error("입력에서 음성 프레임을 받지 못했습니다.");
    mixer.finish(inputIndex);
    m_finished = true;
}

} // namespace tavoni

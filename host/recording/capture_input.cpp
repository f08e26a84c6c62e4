#include "host/recording/capture_input.h"

#include "host/recording/audio_error.h"
#include "host/recording/capture_mixer.h"

#include <stdexcept>
#include <time.h>

namespace tavoni {

Ticks100ns monotonicNow100ns()
{
    timespec now {};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return Ticks100ns(now.tv_sec) * kTicksPerSecond + now.tv_nsec / 100;
}

CaptureInput::CaptureInput(std::unique_ptr<CaptureStream> stream, MonotonicClock clock)
    : m_stream(std::move(stream))
    , m_clock(clock ? std::move(clock) : MonotonicClock(monotonicNow100ns))
{
}

CaptureInput::~CaptureInput()
{
    if (m_started) {
        try {
            m_stream->stop();
        } catch (...) {
        }
    }
}

void CaptureInput::start(Ticks100ns anchorTime, std::int64_t startPosition)
{
    ++m_generation;
    m_audioClock.reset(m_generation, anchorTime, startPosition);
    m_stream->start(anchorTime);
    m_started = true;
    m_lastFrameTime = m_lastDefaultCheck = m_clock();
}

void CaptureInput::pump(CaptureMixer &mixer, int inputIndex)
{
    const Ticks100ns now = m_clock();
    if (m_started && m_stream->followsDefault() && now - m_lastDefaultCheck > kDefaultCheckEvery) {
        if (!m_stream->defaultUnchanged())
            throw AudioError(
                AudioErrorCode::SourceUnavailable, "기본 오디오 장치가 바뀌었습니다. 입력을 다시 선택해주세요.");
        m_lastDefaultCheck = now;
    }
    CapturePacket packet;
    bool any = false;
    while (m_stream->nextPacket(packet)) {
        packet.generation = m_generation;
        m_audioClock.addPacket(packet, mixer, inputIndex);
        m_lastFrameTime = now;
        any = true;
        packet = CapturePacket();
    }
    if (!any && m_started && now - m_lastFrameTime > kStallLimit)
        throw AudioError(AudioErrorCode::SourceUnavailable, "선택한 입력에서 음성 프레임이 들어오지 않습니다.");
}

void CaptureInput::stop()
{
    if (m_started) {
        // Marked stopped first: a stream that fails to stop is not stopped a second time by the destructor.
        m_started = false;
        m_stream->stop();
    }
}

void CaptureInput::resetBuffer()
{
    if (m_started)
        throw std::runtime_error("녹음 입력을 멈춘 뒤 버퍼를 비워야 합니다.");
    m_stream->reset();
}

void CaptureInput::flushTail(CaptureMixer &mixer, int inputIndex)
{
    if (m_started)
        throw std::runtime_error("입력을 정지한 뒤 변환 꼬리를 확정해야 합니다.");
    // A stretch stopped before its first packet arrived (a stop right after a start; a server that is slow to
    // deliver the first data) has nothing to convert; its slot must simply hold the other input back no more.
    if (!m_audioClock.started()) {
        mixer.finish(inputIndex);
        return;
    }
    m_audioClock.flushTail(mixer, inputIndex);
}

} // namespace tavoni

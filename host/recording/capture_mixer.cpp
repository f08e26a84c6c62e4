/*
 * Lines up one or two float inputs on a shared timeline and mixes them to 16-bit mono. After
 * reset, write queues each input's samples and finish closes an input; confirmedPosition tells how
 * far the mix is settled, and take consumes up to there. m_takenPosition is the common boundary:
 * nothing before it can be written any more, and only take moves it forward between resets. Every
 * violated rule throws through fail.
 */
#include "host/recording/capture_mixer.h"

#include "host/recording/audio_error.h"

#include <algorithm>

namespace tavoni {

namespace {

constexpr float kToPcm16 = 32'768.0f;

/// A mixer failure ends the session like a failing input does.
[[noreturn]] void fail(const char *text)
{
    throw AudioError(AudioErrorCode::SourceUnavailable, text);
}

} // namespace

void CaptureMixer::SampleQueue::append(const float *samples, std::size_t count)
{
    // Compact only once the consumed part is large, so the copy is rare and amortised.
    if (head > 4096 && head * 2 > buffer.size()) {
        // With head at 5000 and 9000 samples stored, 4000 move to the front. The condition ensures
        // that fewer samples are moved than were consumed.
        buffer.erase(buffer.begin(), buffer.begin() + std::ptrdiff_t(head));
        head = 0;
    }
    buffer.insert(buffer.end(), samples, samples + count);
}

// Does no bounds check; take tests the queue's size before each call.
float CaptureMixer::SampleQueue::pop()
{
    return buffer[head++];
}

void CaptureMixer::SampleQueue::clear()
{
    buffer.clear();
    head = 0;
}

void CaptureMixer::reset(std::int64_t startPosition, int inputCount)
{
    if (inputCount != 1 && inputCount != 2)
        fail("입력 개수가 올바르지 않습니다.");
    m_takenPosition = startPosition;
    m_inputCount = inputCount;
    // Clears both slots even for a single input, so nothing of an earlier two-input session
    // survives.
    for (MixerSlot &slot : m_slots) {
        slot.started = false;
        slot.finished = false;
        slot.firstPosition = 0;
        slot.writePosition = 0;
        slot.samples.clear();
    }
}

void CaptureMixer::write(int inputIndex, std::int64_t position, const float *samples, std::int64_t count)
{
    if (inputIndex < 0 || inputIndex >= m_inputCount || count < 0 || count > kMaxSpan)
        fail("혼합 입력이 올바르지 않습니다.");
    MixerSlot &slot = m_slots[std::size_t(inputIndex)];
    // An input's first write may start beyond the taken position, leaving a silent lead-in; after
    // that each write must begin exactly where the last one ended.
    if (slot.finished || position < m_takenPosition || (slot.started && slot.writePosition != position))
        fail("확정한 음성 위치를 덮어쓰거나 건너뛸 수 없습니다.");
    // Measured from the taken position, so a lead-in counts too. When one input lags, the other
    // can run ahead only this far. All checks precede the first change, so a refused write leaves
    // the slot as it was.
    if (position + count - m_takenPosition > kMaxSpan)
        fail("입력 도착이 지연되어 혼합 버퍼가 찼습니다.");
    if (!slot.started) {
        slot.firstPosition = position;
        slot.writePosition = position;
        slot.started = true;
    }
    slot.samples.append(samples, std::size_t(count));
    slot.writePosition += count;
}

void CaptureMixer::finish(int inputIndex)
{
    if (inputIndex < 0 || inputIndex >= m_inputCount)
        fail("혼합 입력이 올바르지 않습니다.");
    // Samples already queued stay and are still mixed; only further writes are refused.
    m_slots[std::size_t(inputIndex)].finished = true;
}

// With inputs written up to 500 and 300 and both open, the result is 300. Once the second finishes
// it is 500, because the rest of that input counts as silence.
std::int64_t CaptureMixer::confirmedPosition() const
{
    bool allFinished = true;
    std::int64_t largestWrite = m_takenPosition;
    std::int64_t smallestOpenWrite = INT64_MAX;
    for (int i = 0; i < m_inputCount; ++i) {
        const MixerSlot &slot = m_slots[std::size_t(i)];
        // Until every input has delivered, nobody knows what the silent one will add; one that ended without
        // delivering anything adds nothing.
        if (!slot.started) {
            if (slot.finished)
                continue;
            return m_takenPosition;
        }
        largestWrite = std::max(largestWrite, slot.writePosition);
        if (!slot.finished) {
            allFinished = false;
            smallestOpenWrite = std::min(smallestOpenWrite, slot.writePosition);
        }
    }
    if (allFinished)
        return largestWrite;
    return std::max(smallestOpenWrite, m_takenPosition);
}

std::vector<std::int16_t> CaptureMixer::take(std::int64_t n)
{
    if (n < 0 || n > kMaxSpan || m_takenPosition + n > confirmedPosition())
        fail("아직 도착하지 않은 음성을 확정할 수 없습니다.");
    std::vector<std::int16_t> out;
    out.reserve(std::size_t(n));
    for (std::int64_t i = 0; i < n; ++i) {
        const std::int64_t position = m_takenPosition;
        float sum = 0.0f;
        for (int s = 0; s < m_inputCount; ++s) {
            MixerSlot &slot = m_slots[std::size_t(s)];
            // Outside an input's written range it adds silence and pops nothing, which keeps its
            // queue aligned with the timeline.
            if (position < slot.firstPosition || (slot.finished && position >= slot.writePosition))
                continue;
            if (slot.samples.size() == 0)
                fail("확정 음성 버퍼가 비었습니다.");
            sum += slot.samples.pop();
        }
        // Divided by the session's input count even where one input is silent, so the level never jumps
        // when an input joins or leaves.
        const float value = std::clamp(sum / float(m_inputCount) * kToPcm16, -32'768.0f, 32'767.0f);
        // Two inputs at 1.0 give 2 / 2 * 32768 = 32768, one more than int16 holds, hence the clamp
        // to 32767. The cast drops the fraction towards zero.
        out.push_back(static_cast<std::int16_t>(value));
        ++m_takenPosition;
    }
    return out;
}

} // namespace tavoni

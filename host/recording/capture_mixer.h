#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace tavoni {

/// Holds each input's converted samples by timeline position and releases the mix only up to where every live
/// input has arrived, so a late input is never mixed in after its stretch was already written.
class CaptureMixer
{
public:
    /// Upper bound of one write, of one take, and of an input's lead over what was taken.
    static constexpr std::int64_t kMaxSpan = 88'200;

    /// Empties both slots and continues the timeline at `startPosition` with 1 or 2 inputs.
    void reset(std::int64_t startPosition, int inputCount);

    /// Appends `count` converted samples of input `inputIndex` at timeline `position`, which must continue the
    /// input's previous write exactly and not lie before what was already taken.
    void write(int inputIndex, std::int64_t position, const float *samples, std::int64_t count);

    /// Marks the input as done: from now on it holds the others back no more.
    void finish(int inputIndex);

    /// The position up to which every input has delivered (or has finished).
    std::int64_t confirmedPosition() const;

    /// Releases the next `n` mixed samples as 16-bit mono and moves the taken position on.
    std::vector<std::int16_t> take(std::int64_t n);

    std::int64_t takenPosition() const { return m_takenPosition; }
    int inputCount() const { return m_inputCount; }
    bool slotStarted(int inputIndex) const { return validSlot(inputIndex) && m_slots[std::size_t(inputIndex)].started; }
    bool slotFinished(int inputIndex) const
    {
        return validSlot(inputIndex) && m_slots[std::size_t(inputIndex)].finished;
    }
    /// Timeline position of the input's first sample, once it has started.
    std::int64_t slotFirstPosition(int inputIndex) const
    {
        return validSlot(inputIndex) ? m_slots[std::size_t(inputIndex)].firstPosition : 0;
    }
    /// Timeline position after the input's last sample, once it has started.
    std::int64_t slotWritePosition(int inputIndex) const
    {
        return validSlot(inputIndex) ? m_slots[std::size_t(inputIndex)].writePosition : 0;
    }

private:
    /// Written samples of one input not yet released; a vector with a read index, compacted now and then,
    /// so taking sample by sample costs no allocation.
    struct SampleQueue
    {
        std::vector<float> buffer;
        std::size_t head = 0;

        std::size_t size() const { return buffer.size() - head; }
        void append(const float *samples, std::size_t count);
        float pop();
        void clear();
    };

    struct MixerSlot
    {
        bool started = false;
        bool finished = false;
        std::int64_t firstPosition = 0;
        std::int64_t writePosition = 0;
        SampleQueue samples;
    };

    bool validSlot(int inputIndex) const { return inputIndex >= 0 && inputIndex < m_inputCount; }

    std::int64_t m_takenPosition = 0;
    int m_inputCount = 1;
    std::array<MixerSlot, 2> m_slots;
};

} // namespace tavoni

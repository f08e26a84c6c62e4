/*
 * Turns the host's sample peaks into a sliding row of bars for as long as the followed progress
 * reports recording. Each change of that progress runs followProgress, which starts or stops a
 * loop between two methods: poll arms a one-shot timer, and read asks the recorder, shifts the row
 * and calls poll again. Both carry the generation they were started with, so a timer or answer
 * from before the latest start or stop ends without effect. The parts must be set before the first
 * recording state, because read goes straight to their recorder.
 */
#include "app/views/recording/recording_level_meter.h"

#include "app/services/recording/native_recording_service.h"
#include "app/views/recording/recording_flow_common.h"
#include "platform/async/guard.h"
#include "platform/async/spawn.h"

#include <QPointer>

#include <algorithm>
#include <cmath>

namespace tavoni {

using namespace recording_flow;
using State = RecordingProgress::State;

namespace {

constexpr int kWaveformLength = 20;
constexpr int kRestingBarCount = 40;
constexpr qreal kRestingLevel = 0.18;
constexpr time::Micros kLevelEvery { 100'000 };

} // namespace

RecordingLevelMeter::RecordingLevelMeter(const RecordingProgress &progress, QObject *parent)
    : QObject(parent)
    , m_progress(progress)
{
    reset();
    connect(
        &progress, &RecordingProgress::changed, this, async::guarded(kTag, this, &RecordingLevelMeter::followProgress));
}

RecordingLevelMeter::~RecordingLevelMeter()
{
    stop();
}

QList<qreal> RecordingLevelMeter::bars() const
{
    // A pause keeps the last live levels standing. The other states get a row of their own with 40
    // bars, where the live row has 20.
    if (m_shownState == State::Recording || m_shownState == State::Paused)
        return m_waveform;
    return QList<qreal>(kRestingBarCount, kRestingLevel);
}

qreal RecordingLevelMeter::barOpacity() const
{
    if (m_shownState == State::Recording)
        return 0.8;
    return m_shownState == State::Paused ? 0.35 : 0.22;
}

qreal RecordingLevelMeter::normalizeAmplitude(int peak)
{
    // Zero and negative peaks have no usable logarithm, so they count as silence.
    if (peak < 1)
        return 0;
    // A peak of 3277 is about -20 dBFS: (-20 + 50) / 50 gives 0.6, and squaring makes the bar
    // 0.36.
    const qreal level = std::clamp((20 * std::log10(peak / 32767.0) + 50) / 50, 0.0, 1.0);
    return std::clamp(level * level, 0.0, 1.0);
}

void RecordingLevelMeter::followProgress()
{
    // Only a change into recording starts the questions: a stop of the flow's own while the host still reports
    // recording stays stopped.
    const State previous = m_shownState;
    m_shownState = m_progress.state();
    if (m_shownState == State::Recording && previous != State::Recording)
        start();
    else if (m_shownState != State::Recording)
        stop();
    if (m_shownState != previous)
        Q_EMIT changed();
}

void RecordingLevelMeter::reset()
{
    m_waveform = QList<qreal>(kWaveformLength, kRestingLevel);
    Q_EMIT changed();
}

void RecordingLevelMeter::start()
{
    stop();
    poll(++m_generation);
}

void RecordingLevelMeter::stop()
{
    // Moved on even when no timer waits: a read may be suspended on the host's answer, where there
    // is nothing to cancel.
    ++m_generation;
    if (m_poll)
        async::timers().cancel(*m_poll);
    m_poll.reset();
}

void RecordingLevelMeter::poll(int generation)
{
    QPointer<RecordingLevelMeter> self(this);
    m_poll = async::timers().start(kLevelEvery, async::guarded(kTag, [self, generation] {
        if (!self || generation != self->m_generation)
            return;
        self->m_poll.reset();
        async::spawn(self->read(generation), kTag);
    }));
}

QCoro::Task<void> RecordingLevelMeter::read(int generation)
{
    QPointer<RecordingLevelMeter> self(this);
    std::shared_ptr<RecordingScreenParts> parts = m_parts;
    int peak = 0;
    bool answered = true;
    try {
        QCoro::Task<int> asking = parts->recorder->getAmplitude();
        peak = co_await std::move(asking);
    } catch (...) {
        answered = false;
    }
    if (!self || generation != m_generation)
        co_return;
    // A failed question leaves the row as it was but still leads to the next poll. One level out
    // for one in keeps the row at 20.
    if (answered && m_progress.state() == State::Recording) {
        m_waveform.removeFirst();
        m_waveform.append(normalizeAmplitude(peak));
        Q_EMIT changed();
    }
    // The next poll is timed from this answer, so a slow host never has two questions waiting.
    poll(generation);
}

} // namespace tavoni

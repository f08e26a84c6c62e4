#pragma once

#include "app/views/recording/recording_progress.h"
#include "app/views/recording/recording_screen_parts.h"
#include "platform/async/timers.h"

#include <qcoro/qcorotask.h>

#include <QList>
#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

namespace tavoni {

/// The level bars of the recording screen. While the kept session records, the host's level is asked for every
/// 100 ms, each question timed from the answer to the last, and enters the bars from the right; in every other
/// state the bars rest. It follows the state of `progress`.
class RecordingLevelMeter : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the recording screen's flow")
    /// The level bars, each 0 to 1: the live levels while recording or paused, else a resting row.
    Q_PROPERTY(QList<qreal> bars READ bars NOTIFY changed)
    Q_PROPERTY(qreal barOpacity READ barOpacity NOTIFY changed)

public:
    RecordingLevelMeter(const RecordingProgress &progress, QObject *parent = nullptr);
    ~RecordingLevelMeter() override;

    /// The recorder to ask; set once, before the progress first records.
    void setParts(std::shared_ptr<RecordingScreenParts> parts) { m_parts = std::move(parts); }

    QList<qreal> bars() const;
    qreal barOpacity() const;

    /// Asks the host from now on, the first time in 100 ms; a poll already waiting is dropped.
    void start();
    void stop();
    /// Back to a resting row for the next recording.
    void reset();

    /// The bar height of a 16-bit sample peak: -50 dBFS and below give 0, full scale 1, on a squared dB scale.
    static qreal normalizeAmplitude(int peak);

Q_SIGNALS:
    void changed();

private:
    void followProgress();
    void poll(int generation);
    QCoro::Task<void> read(int generation);

    const RecordingProgress &m_progress;
    std::shared_ptr<RecordingScreenParts> m_parts;
    RecordingProgress::State m_shownState = RecordingProgress::State::Idle;
    QList<qreal> m_waveform;
    std::optional<async::Timers::Id> m_poll;
    /// Moved on by every start and stop, so an answer to an older question is dropped.
    int m_generation = 0;
};

} // namespace tavoni

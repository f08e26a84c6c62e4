#pragma once

#include "app/views/recording/recording_screen_parts.h"

#include <qcoro/qcorotask.h>

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace tavoni {

class RecordingLevelMeter;
class RecordingProgress;

/// How the recording screen ends its kept session: the save with a title (or by itself at the longest a recording
/// runs), the too-short recording thrown away, the stop of a recording whose file is gone, and the discard. Each
/// stops the host first; what happens to the capture and the job depends on whether the stop was confirmed, and a
/// save the host confirmed is committed even when the screen went away meanwhile.
class RecordingEnding : public QObject
{
    Q_OBJECT

public:
    /// What the ending does to the rest of the screen's flow.
    struct Hooks
    {
        /// A pause or resume under way no longer counts: the host is being stopped.
        std::function<void()> dropToggles;
        /// The discarded session holds the start no more.
        std::function<void()> freeStart;
    };

    RecordingEnding(RecordingProgress &progress, RecordingLevelMeter &meter, Hooks hooks, QObject *parent = nullptr);

    /// The services to ask and to speak through; set once, before anything else.
    void setParts(std::shared_ptr<RecordingScreenParts> parts) { m_parts = std::move(parts); }

    /// A save (or the too-short discard) runs, or a save went through.
    bool saving() const { return m_saving; }
    /// The screen is on its way out: the back gesture may take it without asking.
    bool leaving() const { return m_leaving; }
    /// The screen itself is stopping the host: the end the host then reports is neither told nor saved again.
    bool stoppingItself() const { return m_stopping; }

    /// A new session starts; nothing stops it yet.
    void beginSession() { m_stopping = false; }
    /// The screen leaves without a session.
    void leave();

    /// "녹음 완료" (or the longest recording reached, with `autoTitle`): asks for the title and saves, hands the
    /// recording to the uploads and leaves for the dashboard. A recording under 30 s is thrown away instead.
    QCoro::Task<void> completeAndSave(std::optional<QString> autoTitle);
    /// Stops the host and throws the session away; the screen is ready for a new recording once the stop went
    /// through.
    QCoro::Task<void> discard();

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<void> stopAfterMissingFile();
    QCoro::Task<void> discardTooShort();
    /// The host is about to be stopped by the screen: the questions and toggles that follow it end.
    void quietDown();

    RecordingProgress &m_progress;
    RecordingLevelMeter &m_meter;
    Hooks m_hooks;
    std::shared_ptr<RecordingScreenParts> m_parts;
    bool m_saving = false;
    bool m_leaving = false;
    bool m_stopping = false;
};

} // namespace tavoni

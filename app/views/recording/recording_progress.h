#pragma once

#include "app/services/recording/desktop_recording_input.h"
#include "app/services/recording/native_recording_snapshot.h"
#include "app/views/recording/recording_screen_parts.h"
#include "app/views/recording/recording_screen_session.h"
#include "platform/async/timers.h"

#include <qcoro/qcorotask.h>

#include <QMap>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <cstdint>
#include <memory>
#include <optional>

namespace tavoni {

/// The kept session as the host last reported it: its state, the elapsed time, the inputs that stopped working and
/// the warnings on the way. The host is the source of truth: every value is that of the last accepted snapshot,
/// never counted here; while a session is kept the host is asked once a second besides what it pushes. Only the
/// kept session's own reports count, and never one older than the last taken. Made by the recording screen's flow,
/// which decides what the session is and when it ends.
class RecordingProgress : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the recording screen's flow")
    Q_PROPERTY(State state READ state NOTIFY changed)
    /// Elapsed recorded seconds, and the same as "mm:ss" or "h:mm:ss".
    Q_PROPERTY(int seconds READ seconds NOTIFY changed)
    Q_PROPERTY(QString elapsedText READ elapsedText NOTIFY changed)
    /// "/ 3:00:00", the longest a recording runs.
    Q_PROPERTY(QString limitText READ limitText CONSTANT)
    Q_PROPERTY(QString statusText READ statusText NOTIFY changed)
    /// Empty while every input works.
    Q_PROPERTY(QString inputWarning READ inputWarning NOTIFY changed)
    Q_PROPERTY(bool captureFailed READ captureFailed NOTIFY changed)
    Q_PROPERTY(bool recorderEnded READ recorderEnded NOTIFY changed)
    /// The line under the save dialog's title while the recorder runs: the time and whether it records.
    Q_PROPERTY(QString liveLineText READ liveLineText NOTIFY changed)
    Q_PROPERTY(bool liveLineRecording READ liveLineRecording NOTIFY changed)

public:
    enum class State { Idle, Recording, Paused, Finalizing, Finished };
    Q_ENUM(State)

    /// The longest recording the host makes, in seconds; the save runs by itself when it is reached.
    static constexpr int kMaxSeconds = 10'800;

    explicit RecordingProgress(QObject *parent = nullptr);
    ~RecordingProgress() override;

    /// The services to ask and to speak through; set once, before anything else.
    void setParts(std::shared_ptr<RecordingScreenParts> parts) { m_parts = std::move(parts); }

    State state() const { return m_state; }
    int seconds() const { return m_seconds; }
    QString elapsedText() const;
    QString limitText() const;
    QString statusText() const;
    QString inputWarning() const;
    bool captureFailed() const { return m_captureFailed; }
    bool recorderEnded() const { return m_recorderEnded; }
    QString liveLineText() const;
    bool liveLineRecording() const { return m_state == State::Recording; }

    /// The kept session; its asset id is empty while there is none.
    const RecordingScreenSession &session() const { return m_session; }
    /// Keeps a new session: every report of an earlier one stops counting, and no end is known yet.
    void keep(const RecordingScreenSession &session);
    /// Forgets the kept session altogether.
    void forget();
    /// Forgets the kept asset: a session whose start failed before the host took it.
    void forgetAsset() { m_session.assetId.reset(); }
    /// Until the host answers the start, what it publishes is not the screen's yet: a refused start publishes its
    /// failure before it answers.
    void setStartUnanswered(bool unanswered) { m_startUnanswered = unanswered; }

    /// Listens to what the host pushes, once.
    void subscribe();
    /// Takes a report of the host, when it is the kept session's and not older than the last taken.
    void take(const NativeRecordingSnapshot &snapshot);
    /// Asks the host for the kept session's report; one question at a time.
    QCoro::Task<void> refresh();
    /// Asks the host once a second until stopped.
    void startTicking();
    void stopTicking();

    /// The host took the start.
    void markRecording();
    /// The host's own count at the stop.
    void setSeconds(int seconds);
    /// Back to the resting screen: no time, no state, no file or job (the asset stays kept until forgotten).
    void resetToIdle();

Q_SIGNALS:
    /// Any of the values changed.
    void changed();
    /// The host reported the input of the kept session; told before `changed`.
    void inputReported(tavoni::DesktopRecordingInput input);
    /// The kept session ended on the host's side; `atLimit` when it completed at the longest a recording runs.
    void endedByHost(bool atLimit);

private:
    std::shared_ptr<RecordingScreenParts> m_parts;
    RecordingScreenSession m_session;
    std::int64_t m_lastRevision = -1;
    bool m_startUnanswered = false;

    State m_state = State::Idle;
    int m_seconds = 0;
    QMap<QString, QString> m_inputStatus;
    bool m_recorderEnded = false;
    bool m_captureFailed = false;
    bool m_silenced = false;
    bool m_tenMinuteWarningShown = false;

    QMetaObject::Connection m_snapshots;
    std::optional<async::Timers::Id> m_tick;
    bool m_refreshing = false;
};

} // namespace tavoni

#pragma once

#include "app/services/recording/desktop_recording_input.h"
#include "app/services/recording/native_recording_snapshot.h"
#include "app/widgets/lecture_save_dialog.h"
#include "platform/async/timers.h"

#include <qcoro/qcorotask.h>

#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

Q_MOC_INCLUDE("platform/router/route_page.h")

namespace tavoni {

namespace router {
class RoutePage;
}

class AiConsentChoice;
class AudioAssetStore;
class MediaUploadJobDeletions;
class NativeRecordingService;
class RecordingHold;
class RecordingJobs;

/// What the exit question of a running recording answers.
enum class RecordingExitAction { cancel, discard };

/// Everything the recording screen works with besides its own state: the run's services, the questions it asks
/// and the ways it leaves and speaks. The view builds them from the run's container and its page; tests hand
/// their own. The services must outlive every flow the screen started.
struct RecordingScreenParts
{
    NativeRecordingService *recorder = nullptr;
    AudioAssetStore *assets = nullptr;
    RecordingJobs *jobs = nullptr;
    MediaUploadJobDeletions *deletions = nullptr;
    AiConsentChoice *consent = nullptr;
    RecordingHold *hold = nullptr;
    /// The signed-in user's id; none or empty without one.
    std::function<std::optional<QString>()> signedInUserId;
    /// Hands a committed recording to the uploads (it wakes the upload coordinator); not awaited.
    std::function<void(QString file, QString title, QString mediaJobId)> startUpload;

    /// True when the user agreed to AI processing.
    std::function<QCoro::Task<bool>()> askAiConsent;
    std::function<QCoro::Task<RecordingExitAction>()> askExit;
    /// The title (and folder) of the recording about to be saved; none keeps recording.
    std::function<QCoro::Task<std::optional<LectureSaveResult>>()> askTitle;
    /// The input the user chose; none when the choice was cancelled. Errors of the host's lists reach the screen.
    std::function<QCoro::Task<std::optional<DesktopRecordingInput>>()> chooseInput;

    std::function<void()> goToDashboard;
    /// Leaves the screen to the page below, or to the dashboard when there is none.
    std::function<void()> popOrGoHome;
    /// Shows a failure or notice to the user.
    std::function<void(QString message)> tell;
};

/// The recording screen's flow: it holds one recording session of the host's recorder from the consent question
/// through the start, the snapshots, pause and resume to the save with a title or the discard, and re-attaches to
/// a session the host still runs for the signed-in user. The host is the source of truth: the elapsed time and the
/// state are those of the last accepted snapshot, never counted here. Leaving the screen never stops the host.
///
/// The asset and the job of a session exist before the host is asked to start and are removed again when the
/// start does not succeed. Made by RecordingScreen.qml (the parts come from the run's container once the
/// component is complete) or by tests with their parts. Everything runs on the UI thread; the flags stand in for
/// locks, and every step after an await checks that the screen is still there before it touches it.
class RecordingController : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    /// The screen's page: the flow leaves through its router and keeps it from being popped while recording.
    Q_PROPERTY(tavoni::router::RoutePage *route READ route WRITE setRoute NOTIFY routeChanged)
    Q_PROPERTY(State state READ state NOTIFY changed)
    /// Elapsed recorded seconds, and the same as "mm:ss" or "h:mm:ss".
    Q_PROPERTY(int seconds READ seconds NOTIFY changed)
    Q_PROPERTY(QString elapsedText READ elapsedText NOTIFY changed)
    /// "/ 3:00:00", the longest a recording runs.
    Q_PROPERTY(QString limitText READ limitText CONSTANT)
    Q_PROPERTY(QString statusText READ statusText NOTIFY changed)
    /// The input button's text.
    Q_PROPERTY(QString inputText READ inputText NOTIFY changed)
    Q_PROPERTY(bool canChooseInput READ canChooseInput NOTIFY changed)
    /// Empty while every input works.
    Q_PROPERTY(QString inputWarning READ inputWarning NOTIFY changed)
    /// A start or the re-attach runs.
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(bool captureFailed READ captureFailed NOTIFY changed)
    Q_PROPERTY(bool recorderEnded READ recorderEnded NOTIFY changed)
    /// The level bars, each 0 to 1: the live levels while recording or paused, else a resting row.
    Q_PROPERTY(QList<qreal> bars READ bars NOTIFY changed)
    Q_PROPERTY(qreal barOpacity READ barOpacity NOTIFY changed)
    /// The line under the save dialog's title while the recorder runs: the time and whether it records.
    Q_PROPERTY(QString liveLineText READ liveLineText NOTIFY changed)
    Q_PROPERTY(bool liveLineRecording READ liveLineRecording NOTIFY changed)
    /// The back gesture may take the screen away without asking.
    Q_PROPERTY(bool mayPopDirectly READ mayPopDirectly NOTIFY changed)

public:
    enum class State { Idle, Recording, Paused, Finalizing, Finished };
    Q_ENUM(State)

    /// Made by QML: the parts come from the run's container once the component is complete.
    explicit RecordingController(QObject *parent = nullptr);
    /// Made with its parts; re-attaches to the host's session at once.
    explicit RecordingController(RecordingScreenParts parts, QObject *parent = nullptr);
    /// Releases the screen's update hold; the host's recording, the asset and the job stay as they are.
    ~RecordingController() override;

    router::RoutePage *route() const;
    void setRoute(router::RoutePage *route);

    State state() const { return m_state; }
    int seconds() const { return m_seconds; }
    QString elapsedText() const;
    QString limitText() const;
    QString statusText() const;
    QString inputText() const;
    bool canChooseInput() const { return m_state == State::Idle && !m_busy && !m_choosingInput; }
    QString inputWarning() const;
    bool busy() const { return m_busy; }
    bool captureFailed() const { return m_captureFailed; }
    bool recorderEnded() const { return m_recorderEnded; }
    QList<qreal> bars() const;
    qreal barOpacity() const;
    QString liveLineText() const;
    bool liveLineRecording() const { return m_state == State::Recording; }
    bool mayPopDirectly() const { return m_state == State::Idle || m_leaving; }
    /// The saving flag: a save (or the too-short discard) runs, or a save went through.
    bool saving() const { return m_saving; }
    const DesktopRecordingInput &input() const { return m_input; }
    /// The kept session's asset id (also the host's session id) and media job id.
    std::optional<QString> assetId() const { return m_assetId; }
    std::optional<QString> mediaJobId() const { return m_mediaJobId; }

    Q_INVOKABLE void start();
    Q_INVOKABLE void pause();
    Q_INVOKABLE void resume();
    Q_INVOKABLE void completeAndSave();
    /// The back button, and every back gesture the page refused.
    Q_INVOKABLE void requestBack();
    Q_INVOKABLE void selectInput();
    /// "강의 목록으로" of a failed capture.
    Q_INVOKABLE void goToDashboard();

    /// The bar height of a 16-bit sample peak: -50 dBFS and below give 0, full scale 1, on a squared dB scale.
    static qreal normalizeAmplitude(int peak);

    void classBegin() override { }
    void componentComplete() override;

Q_SIGNALS:
    void routeChanged();
    /// Any of the screen's values changed.
    void changed();

private:
    struct Session
    {
        std::optional<QString> assetId;
        std::optional<QString> owner;
        std::optional<QString> filePath;
        std::optional<QString> mediaJobId;
    };

    RecordingScreenParts viewParts();
    /// Runs a step of the flow from one of Qt's entry points, once the screen has its parts.
    void spawnGuarded(const std::function<QCoro::Task<void>()> &step);
    Session session() const { return { m_assetId, m_owner, m_filePath, m_mediaJobId }; }
    void clearSession();
    void redraw();
    void syncForceUpdateHold();
    void subscribeToSnapshots();
    void applySnapshot(const NativeRecordingSnapshot &snapshot);
    void startTimer();
    void cancelTimer();
    void startLevelMonitor();
    void stopLevelMonitor();
    void pollLevel(int generation);
    void resetToIdle();
    void resetWaveform();

    QCoro::Task<void> reattach();
    QCoro::Task<void> runStart();
    QCoro::Task<void> refresh();
    QCoro::Task<void> runPause();
    QCoro::Task<void> runResume();
    /// One pause or resume on the recorder, `busy` (a member) set while it runs, then a refresh. None once the
    /// controller is gone; else the failure, empty when it worked.
    QCoro::Task<std::optional<std::exception_ptr>> runToggle(
        bool &busy, std::function<QCoro::Task<void>(NativeRecordingService &, QString)> step, QString logged);
    QCoro::Task<void> runCompleteAndSave(std::optional<QString> autoTitle);
    QCoro::Task<void> stopAfterMissingFile();
    QCoro::Task<void> discardTooShort();
    QCoro::Task<void> discard();
    QCoro::Task<void> runBack();
    QCoro::Task<void> runSelectInput();
    QCoro::Task<void> readLevel(int generation);

    static void abandonStart(const RecordingScreenParts &parts, const Session &session, bool hostStarted);
    static QCoro::Task<void> finishCapture(
        RecordingScreenParts parts, Session session, bool acceptResult, bool discard);

    std::shared_ptr<RecordingScreenParts> m_parts;
    QPointer<router::RoutePage> m_route;

    State m_state = State::Idle;
    int m_seconds = 0;
    bool m_recorderEnded = false;
    DesktopRecordingInput m_input = DesktopRecordingInput::defaultInput();
    QMap<QString, QString> m_inputStatus;
    std::optional<QString> m_assetId;
    std::optional<QString> m_owner;
    std::optional<QString> m_filePath;
    std::optional<QString> m_mediaJobId;
    std::int64_t m_lastRevision = -1;
    bool m_captureFailed = false;
    bool m_silenced = false;
    QList<qreal> m_waveform;

    bool m_busy = false;
    bool m_choosingInput = false;
    bool m_refreshing = false;
    bool m_pausing = false;
    bool m_resuming = false;
    bool m_ending = false;
    bool m_saving = false;
    bool m_leaving = false;
    /// The host was asked to start and has not answered yet.
    bool m_startUnanswered = false;
    bool m_tenMinuteWarningShown = false;
    bool m_holdSent = false;

    QMetaObject::Connection m_snapshots;
    std::optional<async::Timers::Id> m_tick;
    std::optional<async::Timers::Id> m_levelPoll;
    int m_levelGeneration = 0;
    bool m_levelMonitoring = false;
};

} // namespace tavoni

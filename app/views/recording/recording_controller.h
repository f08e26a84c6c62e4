#pragma once

#include "app/services/recording/desktop_recording_input.h"
#include "app/views/recording/recording_ending.h"
#include "app/views/recording/recording_level_meter.h"
#include "app/views/recording/recording_progress.h"
#include "app/views/recording/recording_screen_parts.h"

#include <qcoro/qcorotask.h>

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

/// The recording screen's flow: it holds one recording session of the host's recorder from the consent question
/// through the start, pause and resume to its end (`RecordingEnding`), and re-attaches to a session the host still
/// runs for the signed-in user. What the host reports is followed by `progress`, the level bars by `meter`. Leaving
/// the screen never stops the host.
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
    Q_PROPERTY(tavoni::RecordingProgress *progress READ progress CONSTANT)
    Q_PROPERTY(tavoni::RecordingLevelMeter *meter READ meter CONSTANT)
    /// The input button's text.
    Q_PROPERTY(QString inputText READ inputText NOTIFY changed)
    Q_PROPERTY(bool canChooseInput READ canChooseInput NOTIFY changed)
    /// A start or the re-attach runs.
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    /// The back gesture may take the screen away without asking.
    Q_PROPERTY(bool mayPopDirectly READ mayPopDirectly NOTIFY changed)

public:
    using State = RecordingProgress::State;

    /// Made by QML: the parts come from the run's container once the component is complete.
    explicit RecordingController(QObject *parent = nullptr);
    /// Made with its parts; re-attaches to the host's session at once.
    explicit RecordingController(RecordingScreenParts parts, QObject *parent = nullptr);
    /// Releases the screen's update hold; the host's recording, the asset and the job stay as they are.
    ~RecordingController() override;

    router::RoutePage *route() const;
    void setRoute(router::RoutePage *route);

    RecordingProgress *progress() const { return m_progress; }
    RecordingLevelMeter *meter() const { return m_meter; }
    QString inputText() const;
    bool canChooseInput() const { return state() == State::Idle && !m_busy && !m_choosingInput; }
    bool busy() const { return m_busy; }
    bool mayPopDirectly() const { return state() == State::Idle || m_ending->leaving(); }
    /// The saving flag: a save (or the too-short discard) runs, or a save went through.
    bool saving() const { return m_ending->saving(); }
    const DesktopRecordingInput &input() const { return m_input; }

    Q_INVOKABLE void start();
    Q_INVOKABLE void pause();
    Q_INVOKABLE void resume();
    Q_INVOKABLE void completeAndSave();
    /// The back button, and every back gesture the page refused.
    Q_INVOKABLE void requestBack();
    Q_INVOKABLE void selectInput();
    /// "강의 목록으로" of a failed capture.
    Q_INVOKABLE void goToDashboard();

    void classBegin() override { }
    void componentComplete() override;

Q_SIGNALS:
    void routeChanged();
    /// Any of the flow's own values changed, or the progress's.
    void changed();

private:
    State state() const { return m_progress->state(); }
    void setParts(RecordingScreenParts parts);
    RecordingScreenParts viewParts();
    /// Runs a step of the flow from one of Qt's entry points, once the screen has its parts.
    void spawnGuarded(const std::function<QCoro::Task<void>()> &step);
    void redraw();
    void syncForceUpdateHold();
    void onEndedByHost(bool atLimit);

    QCoro::Task<void> reattach();
    QCoro::Task<void> runStart();
    QCoro::Task<void> runPause();
    QCoro::Task<void> runResume();
    /// One pause or resume on the recorder, `busy` (a member) set while it runs, then a refresh. None once the
    /// controller is gone; else the failure, empty when it worked.
    QCoro::Task<std::optional<std::exception_ptr>> runToggle(
        bool &busy, std::function<QCoro::Task<void>(NativeRecordingService &, QString)> step, QString logged);
    QCoro::Task<void> runBack();
    QCoro::Task<void> runSelectInput();

    std::shared_ptr<RecordingScreenParts> m_parts;
    QPointer<router::RoutePage> m_route;
    RecordingProgress *m_progress = nullptr;
    RecordingLevelMeter *m_meter = nullptr;
    RecordingEnding *m_ending = nullptr;

    DesktopRecordingInput m_input = DesktopRecordingInput::defaultInput();
    bool m_busy = false;
    bool m_choosingInput = false;
    bool m_pausing = false;
    bool m_resuming = false;
    bool m_holdSent = false;
};

} // namespace tavoni

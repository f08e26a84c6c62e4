#pragma once

#include "app/models/intro_tour.h"
#include "platform/async/future.h"

#include <qcoro/qcorotask.h>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

class QQuickItem;

namespace tavoni {

namespace router {
class RoutePage;
}
struct DashboardScreenParts;

/// What the dashboard does once it is first drawn, and the guided tour it may lead to: the consent sync (not waited
/// for long), a pending navigation taken instead, the jump to a live recording, the notices not seen yet and then the
/// tour; the banner replays the tour, and the host's requests show the recording. Each step waits until nothing
/// covers the screen before it shows anything.
class DashboardGates : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the dashboard's controller")

public:
    static inline const QString samplePreparingMessage
        = QStringLiteral("샘플 강의를 준비하는 중이에요. 잠시 후 다시 눌러주세요.");

    /// What the gates need of their screen.
    struct Host
    {
        /// Runs the add menu's entry the tour ended on.
        std::function<void(IntroTourExit)> takeExit;
    };

    explicit DashboardGates(Host host, QObject *parent = nullptr);
    /// The waiters resume on a later turn, when the screen is gone for them.
    ~DashboardGates() override;

    /// Starts with the screen's parts, which outlive it: the gates run after the first frame of `screen`.
    void start(const DashboardScreenParts &parts, QQuickItem *screen);
    /// The screen's page, whose covering decides when the screen is in front.
    void followRoute(router::RoutePage *route);
    IntroTourRequest tourRequest() const;
    /// The host asks to show the recording screen.
    void openRecordingRequested();

    /// The checks of the first frame.
    QCoro::Task<void> runFirstFrameGates();
    /// Shows the recording screen when the signed-in user records; true when it shows or was pushed.
    QCoro::Task<bool> openRecordingIfLive(bool requireFrontmost);
    /// Waits until nothing covers the screen; true when the screen is still there then.
    QCoro::Task<bool> untilFrontmost();
    QCoro::Task<IntroTourResult> runTour();

    /// The tour banner's tap: the tour again, or a note that the sample is not ready yet.
    Q_INVOKABLE void replayTutorial();

private:
    static inline const QString kTag = QStringLiteral("[Dashboard] ");

    bool frontmost() const;
    void wakeFrontWaiter();
    QCoro::Task<void> runReplayTutorial();

    Host m_host;
    const DashboardScreenParts *m_parts = nullptr;
    QPointer<router::RoutePage> m_route;
    QMetaObject::Connection m_routeCovered;
    std::optional<async::Promise<void>> m_frontWaiter;
};

} // namespace tavoni

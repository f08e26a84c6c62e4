/*
 * Builds the desktop notification service out of callbacks that reach into the run's container.
 * Each callback holds a guarded pointer to the container and decides for itself what to do once
 * that is gone: give no follower, throw, or do nothing. Lectures reach the service through a
 * follower object, which listens to the lecture list provider and hands on its settled lists.
 */
#include "app/startup/desktop_notifications_install.h"

#include "app/navigation/intro_motion_suppression.h"
#include "app/navigation/root_navigator.h"
#include "app/providers/lecture_list_provider.h"
#include "app/providers/notifications/desktop_notification_service.h"
#include "app/services/api/api_service.h"
#include "platform/async/guard.h"
#include "platform/state/container.h"

namespace tavoni {

namespace {

const QString desktopNotificationsInstallTag = QStringLiteral("[DesktopNotification] ");

/// Hands on each list the run's lecture list settles on, following the list through its remakes.
class LectureListFollower final : public QObject
{
public:
    // Binding happens in the constructor, so `onList` may be called before the constructor
    // returns.
    LectureListFollower(state::Container &container, std::function<void(const QList<Lecture> &)> onList)
        : m_container(&container)
        , m_onList(std::move(onList))
    {
        bind();
    }

private:
    // Runs once at the start and again from the listener's own callback. Each run replaces the
    // listener and connects to the notifier it now holds, since a connection to an earlier
    // notifier says nothing about its successor.
    void bind()
    {
        if (!m_container)
            return;
        m_listener = m_container->listen(lectureListProvider, [this] { bind(); });
        connect(m_listener.get(), &LectureListNotifier::stateChanged, this,
            async::guarded(desktopNotificationsInstallTag, [this] { deliver(); }));
        // The list may have settled before the connection was made, and no signal would come for
        // that, so the present state is delivered at once.
        deliver();
    }

    // A list still loading or one that failed tells nothing new about any lecture.
    void deliver()
    {
        // Without a value there are no lectures to hand on, and a list that carries a failure is
        // held back even if it still has a value.
        LectureListNotifier *list = m_listener.get();
        if (list && list->hasValue() && !list->failure())
            m_onList(list->lectures());
    }

    QPointer<state::Container> m_container;
    std::function<void(const QList<Lecture> &)> m_onList;
    state::Listener<LectureListNotifier> m_listener;
};

} // namespace

DesktopNotificationsInstall::DesktopNotificationsInstall(NotificationServer &server, AuthStateSource &auth)
    : m_server(server)
    , m_auth(auth)
{
}

// Defined here because destroying the unique_ptr needs the complete service type, which the header
// only declares.
DesktopNotificationsInstall::~DesktopNotificationsInstall() = default;

QCoro::Task<void> DesktopNotificationsInstall::initialize(state::Container &container)
{
    // The callbacks live in the service and can be called after the container is gone, so they
    // copy this guarded pointer and not the reference.
    QPointer<state::Container> run(&container);
    m_service = std::make_unique<DesktopNotificationService>(DesktopNotificationService::Parts { .server = m_server,
        .auth = m_auth,
        .followLectures = [run](std::function<void(const QList<Lecture> &)> onList) -> std::shared_ptr<void> {
            // The caller owns the follower through the returned pointer: dropping the last copy
            // destroys it and ends the following.
            if (!run)
                return nullptr;
            return std::make_shared<LectureListFollower>(*run, std::move(onList));
        },
        .fetchStatus = [run](QString taskId) -> QCoro::Task<QString> {
            // A status has to be returned or the task has to fail; an empty string could be
            // mistaken for a real status.
            if (!run)
                throw std::runtime_error("the run is gone");
            QCoro::Task<Lecture> fetching = run->read(apiServiceProvider)->getTask(std::move(taskId));
            const Lecture task = co_await std::move(fetching);
            co_return task.status;
        },
        .go =
            [run](QString location) {
                // Both the container and a mounted router are needed; if either is missing, the
                // request to go somewhere is dropped.
                if (router::Router *router = run ? run->read(rootNavigatorProvider)->mountedRouter() : nullptr)
                    router->go(location);
            },
        .suppressIntro =
            [run] {
                if (run)
                    run->read(introMotionSuppressionProvider)->suppress();
            } });
    // The service is already stored in `m_service` at this point, so service() returns it even
    // while this start is still being awaited.
    QCoro::Task<void> starting = m_service->initialize();
    co_await std::move(starting);
}

} // namespace tavoni

/*
 * Assembles the callables through which the settings screen reaches the rest of the app, all drawn
 * from the container that serves the controller. The closures hold QPointers to the run, the
 * screen, the router and the snack bar host, so each can tell whether its target still exists, and
 * plain pointers to the services. Alongside them an object is installed that forwards the pending
 * deletion from the sign-in state to the controller. SettingsController fetches the factory
 * through settingsPartsProvider.
 */
#include "app/views/settings/settings_screen_parts.h"

#include "app/core/app_version.h"
#include "app/providers/audio/audio_fetch_settings.h"
#include "app/providers/auth_notifier.h"
#include "app/services/app_runtime.h"
#include "app/services/audio/storage_saver_service.h"
#include "app/shell/app_update_service.h"
#include "app/shell/error_presenter.h"
#include "app/shell/snack_bar_host.h"
#include "app/shell/url_launcher.h"
#include "app/views/onboarding/tour/start_intro_tutorial.h"
#include "app/views/root/logout_flow.h"
#include "app/views/settings/settings_controller.h"
#include "app/widgets/reading/reading_scale_sheet.h"
#include "platform/async/guard.h"
#include "platform/async/spawn.h"
#include "platform/router/route_page.h"
#include "platform/router/router.h"
#include "platform/state/container.h"
#include "platform/state/provider_handle.h"

#include <QPointer>
#include <QQuickItem>

#include <stdexcept>

namespace tavoni {

namespace {

const QString settingsScreenPartsTag = QStringLiteral("[Settings] ");

/// Keeps the controller told of the signed-in state's pending deletion for as long as it lives.
class SettingsStateSource final : public QObject
{
public:
    // The controller becomes the parent and deletes this object, which is why the caller keeps no
    // pointer to it.
    SettingsStateSource(state::Container &container, SettingsController &controller)
        : QObject(&controller)
        , m_controller(&controller)
    {
        m_auth = container.listen(authProvider, async::guarded(settingsScreenPartsTag, [this] { bind(); }));
        // The direct call fills the banner from the present state without waiting for a first
        // change.
        bind();
    }

private:
    void bind()
    {
        // Dropped before connecting again; otherwise binding twice to the same notifier would run
        // push twice per change. On the first call the connection is still empty and this does
        // nothing.
        disconnect(m_connection);
        if (AuthNotifier *auth = m_auth.get())
            m_connection = connect(
                auth, &AuthNotifier::stateChanged, this, async::guarded(settingsScreenPartsTag, [this] { push(); }));
        push();
    }
    void push()
    {
        if (AuthNotifier *auth = m_auth.get(); auth && m_controller)
            m_controller->setDeletionScheduledAt(auth->state().deletionScheduledAt);
    }

    QPointer<SettingsController> m_controller;
    state::Listener<AuthNotifier> m_auth;
    QMetaObject::Connection m_connection;
};

// Turns a Future into the Task type the parts return. The future is taken by value, so it lives in
// the coroutine's frame for the whole wait.
template<class T> QCoro::Task<T> awaited(async::Future<T> future)
{
    co_return co_await future;
}

QCoro::Task<void> awaitedVoid(async::Future<void> future)
{
    co_await future;
}

// Null when the screen is gone, has no page yet, or its page has no router; callers must test the
// result.
router::Router *routerOf(const QPointer<SettingsController> &screen)
{
    return screen && screen->route() ? screen->route()->router() : nullptr;
}

} // namespace

SettingsScreenParts settingsScreenPartsFor(SettingsController &controller)
{
    state::Container *container = state::containerServing(&controller);
    // componentComplete makes the same check before it asks for the parts, so this throw is for
    // callers that did not.
    if (!container)
        throw std::logic_error("no run serves the settings");
    QPointer<state::Container> run(container);
    QPointer<SettingsController> screen(&controller);
    // Null when the controller's parent is not a visual item; the reading scale sheet then does
    // not open.
    QPointer<QQuickItem> item(qobject_cast<QQuickItem *>(controller.parent()));
    new SettingsStateSource(*container, controller);

    SettingsScreenParts parts;
    // The closure is not a coroutine, so an ended run throws from the call itself.
    // SettingsAccountFlows makes the call inside its try block, where this is handled like a
    // failed request.
    parts.requestAccountDeletion = [run] {
        if (!run)
            throw std::logic_error("the run has ended");
        return awaited(run->read(authProvider)->requestAccountDeletion());
    };
    parts.cancelAccountDeletion = [run] {
        if (!run)
            throw std::logic_error("the run has ended");
        return awaitedVoid(run->read(authProvider)->cancelAccountDeletion());
    };
    parts.logoutWithUnsentCheck = [run, item](bool finalizeAccountDeletion) {
        if (!run)
            throw std::logic_error("the run has ended");
        return awaited(logoutWithUnsentCheck(item, *run, finalizeAccountDeletion));
    };

    // The closures below keep these plain pointers without a check, so both services must live as
    // long as the parts are used.
    StorageSaverService *saver = container->read(storageSaverServiceProvider)->get();
    AudioFetchSettings *fetch = container->read(audioFetchSettingsProvider)->get();
    parts.storageSaverEnabled = [saver] { return saver->isEnabled(); };
    parts.setStorageSaverEnabled = [saver](bool on) { saver->setEnabled(on); };
    parts.wifiOnly = [fetch] { return fetch->isWifiOnly(); };
    parts.setWifiOnly = [fetch](bool on) { fetch->setWifiOnly(on); };

    channels::Messenger *messenger = container->read(appRuntimeProvider)->get()->messenger();
    parts.updateSupported = [messenger] { return AppUpdateService::isSupported(messenger); };
    parts.checkForUpdates
        = [messenger] { async::spawn(AppUpdateService::checkForUpdates(messenger), settingsScreenPartsTag); };
    UrlLauncher *launcher = container->read(urlLauncherProvider)->get();
    parts.openExternal = [launcher](QUrl url) { return launcher->openExternal(url); };
    parts.helpChatUrl = QStringLiteral(TAVONI_HELP_CHAT_URL);
    parts.supportEmail = QStringLiteral(TAVONI_SUPPORT_EMAIL);
    parts.version = AppVersion::version();
    // Receives a lookup and not a router, so the router is resolved each time the lookup is
    // called.
    parts.startTour = introTourStarterFor(
        screen.data(), [screen] { return routerOf(screen); }, run);
    parts.showReadingScale = [item] {
        if (item)
            showReadingScaleSheet(item);
    };

    // Looks the router up at each call and does nothing once the screen is gone: a page is pushed
    // only on behalf of a screen that is still there.
    parts.push = [screen](QString location) {
        if (router::Router *router = routerOf(screen))
            router->pushPage(location);
    };
    // Taken now: the sign-in screen is reached even once this screen is gone.
    QPointer<router::Router> router(routerOf(screen));
    // The router was resolved once, while the parts were made, so the controller must have its
    // route by then; a null pointer captured here stays null.
    parts.go = [router](QString location) {
        if (router)
            router->go(location);
    };
    parts.tell = [item](QString message) { ErrorPresenter::show(item, message); };
    // Taken now: a note still shows once the screen is gone.
    QPointer<SnackBarHost> host(SnackBarHost::of(&controller));
    parts.snack = [host](QString message) {
        if (host)
            host->show({ .kind = SnackBarHost::Kind::Success, .message = message });
    };
    return parts;
}

// componentComplete takes the factory from here and does not call settingsScreenPartsFor itself,
// so the source the container serves decides which parts the screen gets.
const state::ServiceProvider<SettingsPartsSource> settingsPartsProvider { QStringLiteral("settingsParts"),
    state::Lifetime::KeepAlive, [](state::Ref &) {
        return new state::Service<SettingsPartsSource>(
            std::make_unique<SettingsPartsSource>(SettingsPartsSource { settingsScreenPartsFor }));
    } };

} // namespace tavoni

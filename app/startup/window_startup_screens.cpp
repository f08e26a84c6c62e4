#include "app/startup/window_startup_screens.h"

#include "app/navigation/app_navigation.h"
#include "app/navigation/app_routes.h"
#include "app/navigation/intro_motion_suppression.h"
#include "app/navigation/root_navigator.h"
#include "app/navigation/root_overlay_state.h"
#include "app/providers/intro_motion_notifier.h"
#include "app/startup/screen_release.h"
#include "app/views/boot/plain_boot_failure.h"
#include "app/widgets/frame_scheduler.h"
#include "platform/async/guard.h"
#include "platform/log/log.h"
#include "platform/state/container.h"
#include "platform/state/provider_handle.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>

#include <utility>

namespace tavoni {

namespace {

const QString windowStartupScreensTag = QStringLiteral("[main] ");
const QString rootView = QStringLiteral("views/root/RootView.qml");

// The root's intro layer shows while the intro is due; the phase and the suppression decide the rest.
void followIntroDue(IntroMotionNotifier &intro, RootOverlayState &overlays)
{
    overlays.setIntroDue(intro.due());
    QObject::connect(&intro, &IntroMotionNotifier::dueChanged, &overlays,
        async::guarded(
            windowStartupScreensTag, [source = &intro, target = &overlays] { target->setIntroDue(source->due()); }));
}

} // namespace

WindowStartupScreens::WindowStartupScreens(Parts parts, QObject *parent)
    : QObject(parent)
    , m_parts(std::move(parts))
{
}

WindowStartupScreens::~WindowStartupScreens()
{
    // The root view reads the navigation and overlays; it must go before them.
    delete m_current;
}

bool WindowStartupScreens::showSplash()
{
    // The splash and the failure screen come before the run's container serves the engine (or without one): they
    // must read none of the app's QML singletons, or the engine would keep an instance made outside the container.
    QQuickItem *splash = create(QStringLiteral("views/boot/BootSplashScreen.qml"), {});
    replaceContent(splash);
    // The root view and the modules it imports load on the engine's loader thread while this thread opens the data
    // behind the splash; the root is made from them once the start-up gets there.
    m_rootPreload = new QQmlComponent(&m_parts.engine, appViewUrl(rootView), QQmlComponent::Asynchronous, this);
    return splash != nullptr;
}

void WindowStartupScreens::showBootFailure()
{
    delete std::exchange(m_rootPreload, nullptr);
    QQuickItem *screen = create(QStringLiteral("views/boot/BootFailureScreen.qml"),
        { { QStringLiteral("supportEmail"), m_parts.supportEmail } });
    // An install whose QML pieces are broken still tells the user what to do.
    replaceContent(screen ? screen : new PlainBootFailure(m_parts.supportEmail));
}

void WindowStartupScreens::showRoot(state::Container &container)
{
    state::ProviderHandle::serve(m_parts.engine, container);
    m_navigation = new AppNavigation(m_parts.auth, container.read(rootNavigatorProvider), this);
    m_overlays = new RootOverlayState(m_parts.auth, this);
    // A launch that went straight to a lecture keeps the intro away for the rest of the run.
    followIntroSuppression(*container.read(introMotionSuppressionProvider), *m_overlays);
    // A screen left behind keeps nothing: its compiled QML, its scripts' garbage and the heap it freed go back.
    new ScreenRelease(
        *m_navigation->router(), [engine = &m_parts.engine] { releaseLeftScreens(*engine); }, ScreenRelease::kSettle,
        this);
    // Made after the start-up's lifecycle observer, so the observer hears each change first.
    m_rootLifecycle = new RootLifecycle(m_parts.lifecycle, m_parts.auth, m_parts.rootServices, this);

    QVariantMap properties {
        { QStringLiteral("router"), QVariant::fromValue(m_navigation->router()) },
        { QStringLiteral("overlays"), QVariant::fromValue<QObject *>(m_overlays) },
    };
    IntroMotionNotifier *intro = container.read(introMotionProvider);
    followIntroDue(*intro, *m_overlays);
    QQuickItem *root = create(rootView, properties);
    delete std::exchange(m_rootPreload, nullptr);
    replaceContent(root);
    if (!root)
        return;
    // Started or skipped: the flag is stored, and the layer goes as the intro stops being due.
    QObject::connect(root, SIGNAL(introFinished()), intro, SLOT(markSeen()));
    // The intro is due from the start or never in a run: its screens are compiled only for a run that plays it.
    if (intro->due()) {
        if (QQmlComponent *view = slotComponent(QStringLiteral("views/onboarding/intro/IntroMotionView.qml")))
            root->setProperty("introMotion", QVariant::fromValue(view));
    }
    fillQuietSlotsAfterFirstFrame(root, *container.read(frameSchedulerProvider)->get());
}

void WindowStartupScreens::fillQuietSlotsAfterFirstFrame(QQuickItem *root, FrameScheduler &frames)
{
    // These overlays show nothing until a message, a notice or an update gate comes, and what they show is kept by
    // their services meanwhile; compiling them after the first screen is drawn keeps them off the way to it.
    frames.afterNextFrame(root, [this, root] {
        const std::pair<const char *, const char *> slots[] {
            { "snackBarHost", "shell/SnackBarOverlay.qml" },
            { "uploadFolderNoticeHost", "views/root/UploadFolderNoticeLayer.qml" },
            { "forceUpdateHost", "views/update/ForceUpdateOverlay.qml" },
        };
        for (const auto &[slot, view] : slots) {
            if (QQmlComponent *component = slotComponent(QString::fromLatin1(view)))
                root->setProperty(slot, QVariant::fromValue(component));
        }
    });
}

QQuickItem *WindowStartupScreens::create(const QString &view, const QVariantMap &properties)
{
    QQmlComponent component(&m_parts.engine, appViewUrl(view));
    // Qt 6.4 crashes when a component that failed to load is asked to create with initial properties.
    QObject *made = component.isReady() ? component.createWithInitialProperties(properties) : nullptr;
    auto *item = qobject_cast<QQuickItem *>(made);
    if (!item) {
        log::write(QStringLiteral("[main] 화면을 만들지 못했어요 (%1): %2").arg(view, component.errorString()));
        delete made;
    }
    return item;
}

QQmlComponent *WindowStartupScreens::slotComponent(const QString &view)
{
    auto *component = new QQmlComponent(&m_parts.engine, appViewUrl(view), this);
    if (component->isReady())
        return component;
    // An overlay that cannot load leaves its slot empty; the app still runs without it.
    log::write(QStringLiteral("[main] 오버레이를 불러오지 못했어요 (%1): %2").arg(view, component->errorString()));
    delete component;
    return nullptr;
}

void WindowStartupScreens::replaceContent(QQuickItem *item)
{
    QQuickItem *previous = m_current;
    m_current = item;
    if (item) {
        item->setParentItem(m_parts.window.contentItem());
        item->setParent(m_parts.window.contentItem());
    }
    // Deleted on a later turn: the swap may come from inside a handler of the item being replaced.
    if (previous) {
        previous->setParentItem(nullptr);
        previous->setParent(nullptr);
        previous->deleteLater();
    }
}

} // namespace tavoni

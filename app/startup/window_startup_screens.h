#pragma once

#include "app/navigation/root_lifecycle.h"
#include "app/startup/app_startup.h"

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QUrl>

#include <memory>

class QQmlEngine;
class QQuickWindow;

namespace tavoni {

class AppNavigation;
class FrameScheduler;
class RootOverlayState;

/// The start-up's screens in the host's window: the boot splash while the start-up runs, then either the
/// boot-failure screen or the root view with the router, its overlays and the root's lifecycle handling.
/// Everything it was given must outlive it.
class WindowStartupScreens final : public QObject, public StartupScreens
{
    Q_OBJECT
public:
    struct Parts
    {
        QQmlEngine &engine;
        QQuickWindow &window;
        AuthStateSource &auth;
        AppLifecycleSource &lifecycle;
        RootLifecycle::Services rootServices;
        /// The support address the boot-failure screen names.
        QString supportEmail;
    };

    explicit WindowStartupScreens(Parts parts, QObject *parent = nullptr);
    ~WindowStartupScreens() override;

    /// Puts the boot splash into the window; the host shows the window once something is in it.
    bool showSplash();
    void showBootFailure() override;
    void showRoot(state::Container &container) override;

    /// What the window shows now, null when nothing could be made.
    QQuickItem *current() const { return m_current; }

private:
    QQuickItem *create(const QString &view, const QVariantMap &properties);
    QQmlComponent *slotComponent(const QString &view);
    void fillQuietSlotsAfterFirstFrame(QQuickItem *root, FrameScheduler &frames);
    void replaceContent(QQuickItem *item);

    Parts m_parts;
    QPointer<QQuickItem> m_current;
    AppNavigation *m_navigation = nullptr;
    RootOverlayState *m_overlays = nullptr;
    RootLifecycle *m_rootLifecycle = nullptr;
    QQmlComponent *m_rootPreload = nullptr;
};

} // namespace tavoni

#include "app/navigation/window_app_lifecycle.h"

#include "platform/async/guard.h"

#include <QGuiApplication>

namespace tavoni {

AppLifecycleState lifecycleStateFor(Qt::ApplicationState applicationState, bool anyWindowOnScreen)
{
    // A window hidden to the tray can keep the focus for a moment (or for good on some platforms); it is not on
    // screen all the same.
    if (!anyWindowOnScreen)
        return AppLifecycleState::hidden;
    return applicationState == Qt::ApplicationActive ? AppLifecycleState::resumed : AppLifecycleState::inactive;
}

WindowAppLifecycle::WindowAppLifecycle(QObject *parent)
    : AppLifecycleSource(parent)
{
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, &WindowAppLifecycle::update);
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, &WindowAppLifecycle::update);
    m_state = lifecycleStateFor(QGuiApplication::applicationState(), anyWindowOnScreen());
}

bool WindowAppLifecycle::anyWindowOnScreen()
{
    bool any = false;
    for (QWindow *window : QGuiApplication::topLevelWindows()) {
        const Qt::WindowType type = window->type();
        // Menus, tooltips and the like come and go with another window; they never make the app visible alone.
        if (type != Qt::Window && type != Qt::Dialog)
            continue;
        // Every window seen is watched from then on, so hiding or minimising it updates the state.
        connect(window, &QWindow::visibilityChanged, this, &WindowAppLifecycle::update, Qt::UniqueConnection);
        const QWindow::Visibility visibility = window->visibility();
        any = any || (visibility != QWindow::Hidden && visibility != QWindow::Minimized);
    }
    return any;
}

void WindowAppLifecycle::update()
{
    // Connected as the member function itself, which a unique connection needs, so the guard sits inside.
    async::guard(QStringLiteral("[lifecycle] "), [this] {
        const AppLifecycleState next = lifecycleStateFor(QGuiApplication::applicationState(), anyWindowOnScreen());
        if (next == m_state)
            return;
        m_state = next;
        Q_EMIT stateChanged(next);
    });
}

} // namespace tavoni

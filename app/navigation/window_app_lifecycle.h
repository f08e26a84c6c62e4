#pragma once

#include "app/navigation/app_lifecycle.h"

#include <QWindow>

namespace tavoni {

/// The lifecycle state for the application's focus state and whether any of its windows is on screen (shown and
/// not minimised).
AppLifecycleState lifecycleStateFor(Qt::ApplicationState applicationState, bool anyWindowOnScreen);

/// The lifecycle of this process's windows, read from the application's focus state and the visibility of its
/// top-level windows. Needs a QGuiApplication. It watches the windows that exist when it is made and every
/// window that gains focus later, so the start-up makes it once the main window exists.
class WindowAppLifecycle final : public AppLifecycleSource
{
    Q_OBJECT
public:
    explicit WindowAppLifecycle(QObject *parent = nullptr);

    AppLifecycleState state() const override { return m_state; }

private:
    void update();
    bool anyWindowOnScreen();

    AppLifecycleState m_state;
};

} // namespace tavoni

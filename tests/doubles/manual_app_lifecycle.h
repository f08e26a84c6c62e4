#pragma once

#include "app/navigation/app_lifecycle.h"

namespace tavoni {

/// A lifecycle moved by hand, for tests.
class ManualAppLifecycle final : public AppLifecycleSource
{
    Q_OBJECT
public:
    explicit ManualAppLifecycle(AppLifecycleState initial = AppLifecycleState::resumed, QObject *parent = nullptr)
        : AppLifecycleSource(parent)
        , m_state(initial)
    {
    }

    AppLifecycleState state() const override { return m_state; }
    /// Moves to `state` and tells the listeners, unless it is the current state.
    void set(AppLifecycleState state);

private:
    AppLifecycleState m_state;
};

} // namespace tavoni

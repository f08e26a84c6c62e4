#pragma once

#include "app/navigation/auth_state_source.h"

#include <QObject>

#include <functional>

namespace tavoni {

/// Calls `refresh` each time the sign-in phase moves, and never for other changes of the sign-in state (a new
/// name or refresh epoch must not send the user anywhere).
class PhaseChangeRefresh : public QObject
{
    Q_OBJECT
public:
    PhaseChangeRefresh(AuthStateSource &source, std::function<void()> refresh, QObject *parent = nullptr);

private:
    AuthPhase m_phase;
    std::function<void()> m_refresh;
};

} // namespace tavoni

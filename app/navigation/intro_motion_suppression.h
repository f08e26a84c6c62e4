#pragma once

#include "platform/state/provider.h"

#include <QObject>

namespace tavoni {

/// Whether the first-launch intro is held back for the rest of this run: a launch that goes straight to a lecture
/// (a tapped notification) must not be covered by it. Once suppressed, it stays so until the process ends.
class IntroMotionSuppression : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    bool suppressed() const { return m_suppressed; }
    void suppress();

Q_SIGNALS:
    void suppressedChanged();

private:
    bool m_suppressed = false;
};

class RootOverlayState;

/// Makes the overlays' intro follow `suppression` from now on; the connection ends with either.
void followIntroSuppression(IntroMotionSuppression &suppression, RootOverlayState &overlays);

/// The run's one suppression.
extern const state::Provider<IntroMotionSuppression> introMotionSuppressionProvider;

} // namespace tavoni

#include "app/navigation/intro_motion_suppression.h"

namespace tavoni {

void IntroMotionSuppression::suppress()
{
    if (m_suppressed)
        return;
    m_suppressed = true;
    Q_EMIT suppressedChanged();
}

const state::Provider<IntroMotionSuppression> introMotionSuppressionProvider { QStringLiteral("introMotionSuppression"),
    state::Lifetime::KeepAlive, [](state::Ref &) { return new IntroMotionSuppression(nullptr); } };

} // namespace tavoni

/*
 * Keeps a one-way switch that holds the intro back, and copies it to the overlay state. The switch
 * signals at most once, since later calls to suppress() return early.
 */
#include "app/navigation/intro_motion_suppression.h"

#include "app/navigation/root_overlay_state.h"
#include "platform/async/guard.h"

namespace tavoni {

void IntroMotionSuppression::suppress()
{
    if (m_suppressed)
        return;
    m_suppressed = true;
    Q_EMIT suppressedChanged();
}

void followIntroSuppression(IntroMotionSuppression &suppression, RootOverlayState &overlays)
{
    // The present value is copied first: if suppression came before this call, its only signal has
    // passed and would not come again.
    overlays.setIntroSuppressed(suppression.suppressed());
    // With `overlays` as the context object the connection ends when either object goes, so the
    // captured pointers are not used afterwards.
    QObject::connect(&suppression, &IntroMotionSuppression::suppressedChanged, &overlays,
        async::guarded(QStringLiteral("[main] "),
            [source = &suppression, target = &overlays] { target->setIntroSuppressed(source->suppressed()); }));
}

const state::Provider<IntroMotionSuppression> introMotionSuppressionProvider { QStringLiteral("introMotionSuppression"),
    state::Lifetime::KeepAlive, [](state::Ref &) { return new IntroMotionSuppression(nullptr); } };

} // namespace tavoni

/*
 * Links an IntroMotionSuppression to the overlay state and checks that suppressing it hides an
 * intro that was due and showing.
 */
#include "app/navigation/auth_state_source.h"
#include "app/navigation/intro_motion_suppression.h"
#include "app/navigation/root_overlay_state.h"

#include <gtest/gtest.h>

namespace tavoni {
namespace {

TEST(IntroMotionSuppressionTest, TheOverlaysIntroStaysAwayOnceALaunchWentStraightToALecture)
{
    AuthState signedIn;
    signedIn.phase = AuthPhase::authenticated;
    signedIn.userId = QStringLiteral("user-a");
    AuthStateRelay auth(signedIn);
    RootOverlayState overlays(auth);
    overlays.setIntroDue(true);
    IntroMotionSuppression suppression;
    followIntroSuppression(suppression, overlays);
    // Must hold first, or the hidden intro below could come from the phase or the due flag
    // instead.
    ASSERT_TRUE(overlays.introVisible());

    suppression.suppress();
    EXPECT_TRUE(overlays.introSuppressed());
    EXPECT_FALSE(overlays.introVisible());
}

} // namespace
} // namespace tavoni

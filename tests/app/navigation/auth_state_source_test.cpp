/*
 * Asks signedInOnceSettled for its answer under different auth phases and checks both when it
 * comes and what it says. Each case gets a relay of its own. A booting or restoring start must
 * keep the answer open until a second phase is set, while the other starts must answer without
 * one.
 */
#include "app/navigation/auth_state_source.h"

#include "platform/async/future.h"
#include "tests/support/event_loop.h"

#include <gtest/gtest.h>

namespace tavoni {
namespace {

// What waits on the sign-in (the usage reports) goes on once the phase has settled, with a session or without.
TEST(SignedInOnceSettled, waitsOutTheRestoreAndAnswersWhetherASessionCameOfIt)
{
    struct Case
    {
        const char *name;
        AuthPhase start;
        std::optional<AuthPhase> then;
        std::optional<QString> userId;
        // Follows the phase and not the id: signingOut still has user-1 and answers false.
        bool signedIn;
    };
    const QString user = QStringLiteral("user-1");
    const Case cases[] = {
        { "signed in already", AuthPhase::authenticated, std::nullopt, user, true },
        { "asked for consent", AuthPhase::needsConsent, std::nullopt, user, true },
        { "signed out", AuthPhase::unauthenticated, std::nullopt, std::nullopt, false },
        { "signing in", AuthPhase::authenticating, std::nullopt, std::nullopt, false },
        { "leaving", AuthPhase::signingOut, std::nullopt, user, false },
        { "restored", AuthPhase::restoringSession, AuthPhase::authenticated, user, true },
        { "nothing to restore", AuthPhase::booting, AuthPhase::unauthenticated, std::nullopt, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        AuthStateRelay auth;
        // The id is held back when a second phase follows, since no session is known before it.
        auth.set(c.start, c.then ? std::nullopt : c.userId);
        const async::Future<bool> answer = async::toFuture(signedInOnceSettled(auth));
        test::drainEvents();
        ASSERT_EQ(answer.isFinished(), !c.then) << "a restore is waited for, nothing else";
        if (c.then)
            auth.set(*c.then, c.userId);
        // Asserted, so result() is read only from a finished answer.
        ASSERT_TRUE(test::spinUntil([&] { return answer.isFinished(); }));
        EXPECT_EQ(answer.result(), c.signedIn);
    }
}

} // namespace
} // namespace tavoni

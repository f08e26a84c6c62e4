/*
 * Checks the plain functions behind the sign-in phases, without a notifier, a client or an event
 * loop. isAllowedTransition only answers whether the table lists a step, while nextAuthState
 * computes the state after a step without asking the table. The other two functions turn a user's
 * metadata into a display name and a service's error text into the message shown to the user.
 */
#include "app/providers/auth_transition_rules.h"
#include "app/providers/sign_in_messages.h"

#include <gtest/gtest.h>

namespace tavoni {
namespace {

using enum AuthPhase;

// Fills every user field with a value that differs from its default, so that a field wrongly kept
// or wrongly dropped shows up. The error message stays empty; a test that needs one sets it.
AuthState signedInState()
{
    AuthState state;
    state.phase = authenticated;
    state.userId = QStringLiteral("u1");
    state.email = QStringLiteral("u1@example.com");
    state.userName = QStringLiteral("홍길동");
    state.pendingConsents = { QStringLiteral("terms") };
    state.deletionScheduledAt = time::Instant::fromSeconds(1800000000);
    state.refreshEpoch = 4;
    return state;
}

TEST(AuthTransitionTable, ListsOnlyTheTransitionsOfThePhaseTable)
{
    struct Row
    {
        AuthPhase from;
        AuthPhase to;
        bool allowed;
    };
    // A false here means unlisted, not blocked: the notifier still performs authenticated to
    // authenticating and logs it.
    const Row rows[] = {
        { booting, restoringSession, true },
        { booting, authenticated, false },
        { restoringSession, needsConsent, true },
        { restoringSession, authenticating, false },
        { unauthenticated, authenticating, true },
        { unauthenticated, signingOut, false },
        { authenticating, unauthenticated, true },
        { authenticated, authenticating, false },
        { authenticated, signingOut, true },
        { needsConsent, authenticated, true },
        { accountGone, authenticated, false },
        { accountGone, signingOut, true },
        { signingOut, authenticated, false },
        { signingOut, unauthenticated, true },
    };
    for (const Row &row : rows)
        EXPECT_EQ(isAllowedTransition(row.from, row.to), row.allowed)
            << phaseLogName(row.from).toStdString() << " → " << phaseLogName(row.to).toStdString();

    // Two rules hold from each of these phases, whatever the rows say: staying in the phase, and
    // finding the account gone, even when nobody is signed in.
    for (AuthPhase from : { booting, restoringSession, unauthenticated, authenticating, authenticated, needsConsent,
             accountGone, signingOut }) {
        EXPECT_TRUE(isAllowedTransition(from, from));
        EXPECT_TRUE(isAllowedTransition(from, accountGone));
    }
}

TEST(AuthTransitionFields, LeavingTheUserDropsEveryUserField)
{
    const AuthState next = nextAuthState(signedInState(), unauthenticated, { .errorMessage = QStringLiteral("실패") });

    EXPECT_EQ(next.phase, unauthenticated);
    EXPECT_EQ(next.errorMessage, QStringLiteral("실패"));
    // The fields are joined with or, so a single one left over fails the check.
    EXPECT_FALSE(next.userId || next.email || next.userName || next.deletionScheduledAt);
    EXPECT_TRUE(next.pendingConsents.isEmpty());
    // The epoch is no user field and outlives the sign-out; back at 0, a later bump could hand out
    // a number already used.
    EXPECT_EQ(next.refreshEpoch, 4);
}

TEST(AuthTransitionFields, KeepsWhatIsNotGivenAndNeverAnErrorMessage)
{
    AuthState withError = signedInState();
    withError.errorMessage = QStringLiteral("이전 오류");

    // Only the consents are given: they replace terms with privacy and are not added to it. The
    // user and the deletion time carry over, while the error message is dropped because an error
    // belongs to one transition only.
    const AuthState next = nextAuthState(withError, needsConsent, { .pendingConsents = QStringList { "privacy" } });
    EXPECT_EQ(next.userId, QStringLiteral("u1"));
    EXPECT_EQ(next.userName, QStringLiteral("홍길동"));
    EXPECT_EQ(next.pendingConsents, QStringList { "privacy" });
    EXPECT_EQ(next.deletionScheduledAt, withError.deletionScheduledAt);
    EXPECT_FALSE(next.errorMessage);

    // Leaving deletionScheduledAt out means keep it, so removing it takes a flag of its own. The
    // epoch carried over as 4 becomes 5.
    const AuthState cleared
        = nextAuthState(next, authenticated, { .clearDeletionScheduledAt = true, .bumpRefreshEpoch = true });
    EXPECT_FALSE(cleared.deletionScheduledAt);
    EXPECT_EQ(cleared.refreshEpoch, 5);

    const time::Instant later = time::Instant::fromSeconds(1900000000);
    // A given time replaces the 1800000000 that next still holds.
    EXPECT_EQ(nextAuthState(next, authenticated, { .deletionScheduledAt = later }).deletionScheduledAt, later);
}

TEST(AuthDisplayName, PrefersFullNameThenNameThenEmail)
{
    struct Row
    {
        QVariantMap metadata;
        std::optional<QString> expected;
    };
    // A full_name that is not text, such as 7, is passed over in favour of name, and a null name
    // in favour of the e-mail.
    const Row rows[] = {
        { { { "full_name", "홍길동" }, { "name", "길동" } }, QStringLiteral("홍길동") },
        { { { "full_name", 7 }, { "name", "길동" } }, QStringLiteral("길동") },
        { { { "name", QVariant() } }, QStringLiteral("a@example.com") },
        { {}, QStringLiteral("a@example.com") },
    };
    for (const Row &row : rows) {
        auth::AuthUser user { QStringLiteral("a"), QStringLiteral("a@example.com"), row.metadata };
        EXPECT_EQ(displayNameOf(user), row.expected);
    }
}

TEST(AuthErrorTranslation, FirstMatchingFragmentDecidesWhateverTheCase)
{
    // The order of the fragments counts: the fourth text speaks of both a rate limit and the
    // network and must get the try-later message, not signInNetworkMessage. Text that matches
    // nothing gets the general failure message.
    const std::pair<const char *, QString> rows[] = {
        { "Invalid login credentials", QStringLiteral("이메일 또는 비밀번호가 일치하지 않아요.") },
        { "EMAIL NOT CONFIRMED", QStringLiteral("이메일 인증이 필요해요. 받은 메일을 확인해주세요.") },
        { "User already registered", QStringLiteral("이미 가입된 이메일이에요.") },
        { "Request rate limit reached on the network", QStringLiteral("잠시 후 다시 시도해주세요.") },
        { "Password should be at least 6 characters",
            QStringLiteral("비밀번호가 너무 약해요. 6자 이상 입력해주세요.") },
        { "Connection timeout", signInNetworkMessage },
        { "something else", QStringLiteral("로그인에 실패했어요. 잠시 후 다시 시도해주세요.") },
    };
    for (const auto &[text, expected] : rows)
        EXPECT_EQ(translateAuthError(QString::fromUtf8(text)), expected) << text;
}

} // namespace
} // namespace tavoni

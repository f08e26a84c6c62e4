// The client's own sign-outs as the sign-out flow answers them, on a fake host and a scripted client, with every
// neighbour recording into one journal, on hand-moved time.

#include "app/providers/sign_out_flow.h"
#include "tests/app/providers/auth_flow_fakes.h"
#include "tests/support/recording_neighbours.h"

#include <chrono>

namespace tavoni {
namespace {

using namespace std::chrono_literals;
using enum AuthPhase;

// Each sign-out is judged by three traces: the host's phases, the sessions the client was given
// back, and the neighbours' journal. The ages of the sign-in and of the recorded reason are set up
// by moving time, since the flow decides by both.
class SignOutFlowTest : public test::FlowFixture
{
protected:
    enum class Outcome { ignored, resurrected, ended, endedGone };

    /// A new run: `u1` signed in, no reason recorded, nothing journaled.
    void nextRow()
    {
        // A new flow has no sign-in recorded and no undo behind it, so an earlier row cannot
        // change how this one's sign-out is read.
        flow = std::make_unique<SignOutFlow>(host, boundary, wipe, served);
        client.reset();
        givenSignedIn(QStringLiteral("u1"));
        // Cleared after the sign-in is set up, so that nothing the set-up leaves behind counts as
        // an effect of the sign-out.
        host.steps.clear();
        neighbours.journal.entries.clear();
        logLines.clear();
        SignOutIntent::clear();
    }

    /// Records what happens `ageOf...` before now: the session seen at a sign-in, and the reason of a sign-out.
    void given(std::optional<time::Micros> sessionAge, std::optional<SignOutSource> intent, time::Micros intentAge)
    {
        // The older event sets the start. With a mark 11 s old and a sign-in 5 s old, the mark is
        // made at once, time moves 6 s, the session is recorded, and time moves the last 5 s.
        const time::Micros start = std::max(sessionAge.value_or(0s), intent ? intentAge : time::Micros(0s));
        time::Micros elapsed = 0s;
        // Must be called with ages that do not grow, or time would have to move backwards.
        const auto until = [&](time::Micros age) {
            time.advance(start - age - elapsed);
            elapsed = start - age;
        };
        // At equal ages the sign-in goes first, as a sign-out follows the sign-in it ends.
        const bool sessionFirst = sessionAge && (!intent || *sessionAge >= intentAge);
        if (sessionFirst) {
            until(*sessionAge);
            flow->recordSession(*client.currentSession());
        }
        if (intent) {
            until(intentAge);
            SignOutIntent::mark(*intent);
        }
        if (sessionAge && !sessionFirst) {
            until(*sessionAge);
            flow->recordSession(*client.currentSession());
        }
        until(0s);
    }

    void expectOutcome(Outcome outcome)
    {
        const bool ended = outcome == Outcome::ended || outcome == Outcome::endedGone;
        QList<AuthPhase> phases;
        if (outcome == Outcome::endedGone)
            phases << accountGone;
        if (ended)
            phases << unauthenticated;
        EXPECT_EQ(host.phases(), phases);
        // This count is what tells resurrected from ignored, since both leave the phases and the
        // journal empty.
        EXPECT_EQ(client.events().restoredSessions().size(), outcome == Outcome::resurrected ? 1 : 0);
        const QStringList &journal = neighbours.journal.entries;
        if (ended) {
            // The boundary first and the clear of memory last, and no wipe: the owner's data stay on the device.
            ASSERT_FALSE(journal.isEmpty());
            EXPECT_TRUE(journal.first().startsWith(QStringLiteral("Upload.clearShareAccountState")));
            EXPECT_EQ(journal.last(), QStringLiteral("Consent.clearLocal"));
            EXPECT_TRUE(journal.filter(QStringLiteral("Upload.clearAllLocalUploadData")).isEmpty());
            EXPECT_TRUE(journal.filter(QStringLiteral("Library.clearSyncState")).isEmpty());
        } else {
            EXPECT_TRUE(journal.isEmpty()) << journal.join(u',').toStdString();
        }
    }

    test::RecordingNeighbours neighbours;
    // Every call points into the one neighbours member, so the boundary, the wipe and the flow
    // write to the same journal. That member is declared above them and so outlives them.
    AccountNeighboursSource served = [this] {
        return AccountNeighbours { .uploads = &neighbours.uploads,
            .audioStorage = &neighbours.audioStorage,
            .playback = &neighbours.playback,
            .navigation = &neighbours.navigation,
            .study = &neighbours.study,
            .chat = &neighbours.chat,
            .quizzes = &neighbours.quizzes,
            .consent = &neighbours.consent,
            .telemetry = &neighbours.telemetry,
            .library = &neighbours.library };
    };
    UploadDiagnosticReplayGate replayGate;
    UploadQuiesceChain quiesces;
    AccountBoundaryFlow boundary { served, quiesces, &replayGate };
    LocalDataWipeService localData;
    DeviceWipe wipe { preferences, quiesces, localData, served };
    // Null until nextRow builds it, so a test must call that before it uses the flow.
    std::unique_ptr<SignOutFlow> flow;
};

// A mark of the app's own sign-out holds at 5 s but not at 11 s, when the sign-out is treated as
// one without a reason. Such a sign-out is undone up to 15 s after a sign-in and ends the state at
// 16 s. A relayed one is not undone even at 5 s, and neither is one with a reason such as
// refreshFailed401.
TEST_F(SignOutFlowTest, TheClientsOwnSignOutIsIgnoredUndoneOrEndsTheStateByItsReasonAndTheSessionsAge)
{
    using S = SignOutSource;
    using O = Outcome;
    struct Row
    {
        const char *name;
        std::optional<S> intent;
        time::Micros intentAge;
        // Nullopt means the flow was not told of a sign-in, although the client holds a session.
        // With no age to judge by, the sign-out ends the state.
        std::optional<time::Micros> sessionAge;
        bool relayed;
        Outcome outcome;
    };
    const Row rows[] = {
        { "own sign-out, 5 s after its mark", S::explicitLogout, 5s, 5s, false, O::ignored },
        { "own sign-out, 11 s after its mark, signed in 20 s ago", S::explicitLogout, 11s, 20s, false, O::ended },
        { "own sign-out, 11 s after its mark, signed in 5 s ago", S::explicitLogout, 11s, 5s, false, O::resurrected },
        { "no reason, 5 s after a sign-in", std::nullopt, 0s, 5s, false, O::resurrected },
        { "no reason, 15 s after a sign-in", std::nullopt, 0s, 15s, false, O::resurrected },
        { "no reason, 16 s after a sign-in", std::nullopt, 0s, 16s, false, O::ended },
        { "no reason, no sign-in seen", std::nullopt, 0s, std::nullopt, false, O::ended },
        { "no reason, relayed, 5 s after a sign-in", std::nullopt, 0s, 5s, true, O::ended },
        { "account gone", S::accountGone410, 1s, 5s, false, O::endedGone },
        { "refresh refused", S::refreshFailed401, 1s, 5s, false, O::ended },
        { "upload refresh refused", S::uploadRefreshFailed, 1s, 5s, false, O::ended },
        { "stale session discarded here", S::staleSessionDiscarded, 1s, 5s, false, O::ignored },
        { "stale session, relayed", S::staleSessionDiscarded, 1s, 5s, true, O::ended },
        { "entry refused", S::deviceNotCleared, 1s, 5s, false, O::ignored },
        { "account deleted", S::accountDeletionFinalize, 1s, 5s, false, O::ignored },
        { "account gone, confirmed", S::accountGoneConfirmed, 1s, 5s, false, O::ignored },
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        nextRow();
        given(row.sessionAge, row.intent, row.intentAge);

        flow->handleSignedOut(row.relayed);
        // Lets pending work run out before the result is judged, which also gives an ignored
        // sign-out the chance to show an unwanted effect.
        settle();

        expectOutcome(row.outcome);
        EXPECT_EQ(host.state().userId.has_value(), !(row.outcome == O::ended || row.outcome == O::endedGone));
    }
}

// The test moves no time between the two sign-outs, so the sign-in is recent enough both times.
// What ends the state is that the one undo has been used.
TEST_F(SignOutFlowTest, AGhostSignOutIsUndoneOnceAndTheNextOneEndsTheState)
{
    nextRow();
    given(5s, std::nullopt, 0s);

    flow->handleSignedOut(false);
    settle();
    expectOutcome(Outcome::resurrected);
    EXPECT_TRUE(logLines.contains(QStringLiteral("[auth] 유령 로그아웃 감지 — 세션 소생 성공(화면 영향 없음)")));

    flow->handleSignedOut(false);
    settle();
    // expectOutcome cannot serve here: for an ended state it expects no restored session, while
    // the one from the first sign-out is still counted.
    EXPECT_EQ(host.phases(), QList<AuthPhase> { unauthenticated });
    EXPECT_EQ(client.events().restoredSessions().size(), 1);
}

} // namespace
} // namespace tavoni

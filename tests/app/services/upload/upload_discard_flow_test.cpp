/*
 * Tests the flow that asks the user before a failed upload is discarded. For a failed job that may
 * be retried, discardFailedUploadAfterConfirm pushes nextAttemptAt into the future as a hold,
 * shows the job to the confirmation, calls the discard callback on a yes and gives the hold back
 * however it ends. A job that is not failed, is leased or is being deleted is refused without a
 * question, and so is a second request while the first dialog is open. The ledger, asset store and
 * recovery transitions are the app's own classes; the confirmation and the discard are stubs that
 * note what they were given.
 */
#include "app/services/upload/audio_asset_store.h"
#include "app/services/upload/media_upload_job_recovery_transitions.h"
#include "app/services/upload/upload_account_scope.h"
#include "app/services/upload/upload_discard_flow.h"
#include "platform/async/future.h"
#include "tests/app/services/upload/upload_ledger_fixture.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace tavoni {
namespace {

using namespace std::chrono_literals;
using E = MediaUploadJobEntity;
using Outcome = UploadDiscardOutcome;

class UploadDiscardFlowTest : public test::UploadLedgerTest
{
protected:
    void SetUp() override
    {
        UploadLedgerTest::SetUp();
        // Built from the bottom up: the transitions are given the store, and the flow is given the
        // transitions.
        assets = std::make_unique<AudioAssetStore>(clock, ids::secureRandom(), dataRoot());
        holds = std::make_unique<MediaUploadJobRecoveryTransitions>(clock, ids::secureRandom(), scope, *assets);
        flow = std::make_unique<UploadDiscardFlow>(*holds, [this](QString mediaJobId) -> QCoro::Task<Outcome> {
            // Noted before the failure is thrown, so `discarded` lists attempts, not successes. As
            // this is a coroutine, the exception reaches the flow when it awaits the task, not at
            // the call.
            discarded.append(mediaJobId);
            if (discardFails)
                throw std::runtime_error("discard failed");
            co_return discardAnswer;
        });
    }

    void TearDown() override
    {
        // The reverse of SetUp, so nothing is destroyed while an object built on it still exists.
        flow.reset();
        holds.reset();
        assets.reset();
        UploadLedgerTest::TearDown();
    }

    /// A confirmation that answers `agreed` and records the job it was shown.
    UploadDiscardFlow::Confirm answering(bool agreed)
    {
        // The coroutine reads `agreed` and `this` through the lambda object, so the Confirm has to
        // stay alive until the answer is in. The job is a by-value parameter and lives in the
        // coroutine itself.
        return [this, agreed](E job) -> QCoro::Task<bool> {
            asked.append(job);
            co_return agreed;
        };
    }

    E givenFailedJob(const QString &mediaJobId, const std::function<void(E &)> &change = {})
    {
        return givenJob(mediaJobId, [&](E &job) {
            job.uploadState = QStringLiteral("transientFailed");
            // A due time in the near future gives the hold a value it must visibly change and
            // later restore. `change` runs after these defaults and can override them.
            job.nextAttemptAt = clock.now() + 5s;
            if (change)
                change(job);
        });
    }

    // Lets the next table row create a job under the same id again.
    void remove(const E &job)
    {
        LocalDatabase::instance().writeTxn(
            [&](db::WriteTxn &txn) { LocalDatabase::instance().collection<E>().remove(txn, job.id); });
    }

    UploadAccountScope scope;
    std::unique_ptr<AudioAssetStore> assets;
    std::unique_ptr<MediaUploadJobRecoveryTransitions> holds;
    std::unique_ptr<UploadDiscardFlow> flow;
    QStringList discarded;
    QList<E> asked;
    Outcome discardAnswer = Outcome::Discarded;
    bool discardFails = false;
};

TEST_F(UploadDiscardFlowTest, aSecondConfirmationForAJobWithADialogOpenIsDeclinedWithoutAsking)
{
    givenFailedJob(QStringLiteral("media_1"));
    givenFailedJob(QStringLiteral("media_2"));
    // Keeps the first dialog open until the test sets the value, so the calls in between meet a
    // flow that is still waiting.
    async::Promise<bool> answer;
    int shown = 0;
    QCoro::Task<Outcome> first = flow->discardFailedUploadAfterConfirm(
        [&](E) -> QCoro::Task<bool> {
            ++shown;
            const async::Future<bool> answered = answer.future();
            co_return co_await answered;
        },
        QStringLiteral("media_1"));
    // The dialog is already up before anything is awaited. Without that, the second request below
    // would not meet an open one.
    ASSERT_EQ(shown, 1);

    // The stub would agree, so Declined together with an empty `asked` shows that the refusal came
    // from the flow and not from the user.
    EXPECT_EQ(test::await(flow->discardFailedUploadAfterConfirm(answering(true), QStringLiteral("media_1"))),
        Outcome::Declined);
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_EQ(test::await(flow->discardFailedUploadAfterConfirm(answering(false), QStringLiteral("media_2"))),
        Outcome::Declined);
    EXPECT_EQ(asked.size(), 1) << "another job's dialog may open meanwhile";

    answer.setValue(true);
    EXPECT_EQ(test::await(std::move(first)), Outcome::Discarded);
    EXPECT_EQ(discarded, QStringList { "media_1" });

    // The discard is a stub that leaves the row in place, so media_1 is still a failed job and can
    // be asked about again once the first flow has ended.
    EXPECT_EQ(test::await(flow->discardFailedUploadAfterConfirm(answering(false), QStringLiteral("media_1"))),
        Outcome::Declined);
    EXPECT_EQ(asked.size(), 2) << "the dialog closed with its flow";
}

TEST_F(UploadDiscardFlowTest, theHoldOfAFailedJobLastsWhileTheUserDecidesAndIsGivenBackOnEveryWayOut)
{
    enum class Answer { yes, no, fails };
    const struct
    {
        const char *name;
        Answer answer;
        bool discardFails;
        Outcome discardAnswer;
        // Empty means that the exception of the dialog or of the discard has to reach the caller.
        std::optional<Outcome> expected;
    } cases[] = {
        { "declined", Answer::no, false, Outcome::Discarded, Outcome::Declined },
        { "discarded", Answer::yes, false, Outcome::Discarded, Outcome::Discarded },
        { "restarted meanwhile", Answer::yes, false, Outcome::NotDiscardable, Outcome::NotDiscardable },
        { "the dialog failed", Answer::fails, false, Outcome::Discarded, std::nullopt },
        { "the discard failed", Answer::yes, true, Outcome::Discarded, std::nullopt },
    };
    for (const auto &c : cases) {
        const E before = givenFailedJob(QStringLiteral("media_1"));
        discardFails = c.discardFails;
        discardAnswer = c.discardAnswer;
        std::optional<time::Instant> dueWhileAsked;
        const UploadDiscardFlow::Confirm confirm = [&](E) -> QCoro::Task<bool> {
            // Reads the row from the ledger while the question is open, and before the possible
            // throw, so the hold is observed in the failing case too.
            dueWhileAsked = row(QStringLiteral("media_1")).nextAttemptAt;
            if (c.answer == Answer::fails)
                throw std::runtime_error("dialog failed");
            co_return c.answer == Answer::yes;
        };
        if (c.expected) {
            EXPECT_EQ(
                test::await(flow->discardFailedUploadAfterConfirm(confirm, QStringLiteral("media_1"))), *c.expected)
                << c.name;
        } else {
            EXPECT_THROW(test::await(flow->discardFailedUploadAfterConfirm(confirm, QStringLiteral("media_1"))),
                std::runtime_error)
                << c.name;
        }
        ASSERT_TRUE(dueWhileAsked) << c.name;
        // The job was due in 5 seconds, so a due time at least 299 seconds ahead can only come
        // from the hold.
        EXPECT_GE(*dueWhileAsked, clock.now() + 299s) << c.name;
        // Compares the whole row, so the due time must be back at its old value and no trace of
        // the hold may remain, even where the discard threw.
        EXPECT_EQ(fieldsOf(row(QStringLiteral("media_1"))), fieldsOf(before)) << c.name;
        remove(before);
    }
}

TEST_F(UploadDiscardFlowTest, onlyAFailedJobThatNoRunHoldsIsOffered)
{
    // The last two rows keep the transientFailed state from givenFailedJob, so it is the lease or
    // the deletion state alone that causes the refusal. The lease runs out one second from now and
    // therefore still counts as live.
    const struct
    {
        const char *name;
        std::function<void(E &)> change;
    } cases[] = {
        { "waiting", [](E &job) { job.uploadState = QStringLiteral("waiting"); } },
        { "completed", [](E &job) { job.uploadState = QStringLiteral("completed"); } },
        { "held by a live run",
            [&](E &job) {
                job.leaseOwner = QStringLiteral("coordinator_1");
                job.leaseExpiresAt = clock.now() + 1s;
            } },
        { "being discarded", [](E &job) { job.deletionState = QStringLiteral("localDeletePending"); } },
    };
    for (const auto &c : cases) {
        const E before = givenFailedJob(QStringLiteral("media_1"), c.change);
        EXPECT_EQ(test::await(flow->discardFailedUploadAfterConfirm(answering(true), QStringLiteral("media_1"))),
            Outcome::NotDiscardable)
            << c.name;
        // A refused job must be left untouched, without even a short-lived change to its due time
        // staying behind.
        EXPECT_EQ(fieldsOf(row(QStringLiteral("media_1"))), fieldsOf(before)) << c.name;
        remove(before);
    }
    // An unknown id gets the same answer as a job that cannot be discarded, not an exception.
    EXPECT_EQ(test::await(flow->discardFailedUploadAfterConfirm(answering(true), QStringLiteral("media_missing"))),
        Outcome::NotDiscardable);
    // Checked once after the loop, which covers the refused rows and the missing job together.
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_TRUE(discarded.isEmpty());

    // A job waiting for the user is never retried on its own, so it is asked about without a hold.
    const E waiting = givenFailedJob(QStringLiteral("media_2"), [](E &job) {
        job.uploadState = QStringLiteral("actionRequired");
        job.actionRequiredReason = QStringLiteral("fileMissing");
    });
    EXPECT_EQ(test::await(flow->discardFailedUploadAfterConfirm(answering(true), QStringLiteral("media_2"))),
        Outcome::Discarded);
    ASSERT_EQ(asked.size(), 1);
    // The job shown equals the stored row in all compared fields, the due time included, which
    // proves that no hold was placed before asking.
    EXPECT_EQ(fieldsOf(asked[0]), fieldsOf(waiting));
    EXPECT_EQ(discarded, QStringList { "media_2" });
}

} // namespace
} // namespace tavoni

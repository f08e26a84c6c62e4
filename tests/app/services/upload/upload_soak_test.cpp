#include "tests/app/services/upload/upload_runner_fixture.h"

#include <QCryptographicHash>

#include <map>
#include <random>

namespace tavoni {
namespace {

using namespace std::chrono_literals;
using E = MediaUploadJobEntity;
using fakebackend::Fault;
using fakebackend::FaultScenario;
using test::ended;
using UploadSoakTest = test::UploadRunnerTest;

constexpr qint64 chunk = 5 * 1024 * 1024;

// Every endpoint of the upload drops connections before and after it applied a request, fails with 5xx and 429
// with hints, or answers slowly, each by a seeded chance.
FaultScenario unreliableServer(std::uint64_t seed)
{
    FaultScenario faults(seed);
    const std::pair<const char *, const char *> routes[] = {
        { "POST", "/api/v1/upload/init" },
        { "GET", "/api/v1/upload/:uploadId/status" },
        { "PUT", "/api/v1/upload/:uploadId/:chunkIndex" },
        { "GET", "/api/v1/upload/attempts/:attemptId" },
    };
    for (const auto &[method, route] : routes) {
        faults.byChance(method, route, 0.12, Fault::drop())
            .byChance(method, route, 0.12, Fault::dropAfter())
            .byChance(method, route, 0.08, Fault::serverError(503, 1))
            .byChance(method, route, 0.06, Fault::tooManyRequests(2))
            .byChance(method, route, 0.08, Fault::slowHead(std::chrono::milliseconds(60)));
    }
    return faults;
}

// A dozen files of sizes around the chunk boundaries go up through the upload runner while the server misbehaves
// and the account is stopped and started again at random moments. However the rounds fall, every job ends
// completed and the server holds exactly one task per file, assembled to the file's own bytes.
TEST_F(UploadSoakTest, filesAroundTheChunkBoundariesAllArriveOnceThroughFaultsAndStops)
{
    const qint64 sizes[] = { 1, 4'000, chunk - 1, chunk, chunk + 1, 2 * chunk - 1, 2 * chunk, 2 * chunk + 1,
        3 * chunk / 2, 700'000, chunk + 4'096, 3 * chunk + 17 };
    std::map<QString, QString> hashOfJob;
    int n = 0;
    for (const qint64 size : sizes) {
        QByteArray bytes(size, char('A' + n));
        bytes.replace(0, std::min<qint64>(size, 4), QByteArray::number(n).rightJustified(4, '0').left(size));
        const E job = givenInboxJobOf(QStringLiteral("soak_%1").arg(++n), bytes);
        hashOfJob[job.mediaJobId.value()]
            = QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
    }
    std::mt19937 random(20261215);
    signedIn.backend.setFaults(unreliableServer(7));
    const auto allCompleted = [&] {
        for (const auto &[mediaJobId, hash] : hashOfJob) {
            if (row(mediaJobId).uploadState.value() != u"completed")
                return false;
        }
        return true;
    };
    for (int round = 0; round < 40 && !allCompleted(); ++round) {
        SCOPED_TRACE(round);
        const async::Future<void> run = async::toFuture(coordinator.wake(owner));
        if (std::uniform_int_distribution<int>(0, 1)(random) == 0) {
            // Stop the account somewhere in the middle of the run, then sign it in again.
            const int pause = std::uniform_int_distribution<int>(0, 300)(random);
            test::spinUntil([] { return false; }, std::chrono::milliseconds(pause));
            try {
                test::await(coordinator.quiesce(owner));
            } catch (const std::exception &) {
                // A stop that could not be proven in time is tried again by the next stop; the job stays safe.
            }
            scope.activate(owner);
        }
        try {
            test::await(ended(run));
        } catch (const std::exception &) {
        }
        // Let every backoff, retry-after and lease of this round run out on the ledger's clock.
        clock.advance(30min);
    }
    signedIn.backend.clearFaults();
    for (int calm = 0; calm < 3 && !allCompleted(); ++calm) {
        test::await(coordinator.wake(owner));
        clock.advance(30min);
    }

    for (const auto &[mediaJobId, hash] : hashOfJob) {
        const E job = row(mediaJobId);
        EXPECT_EQ(job.uploadState.value(), u"completed")
            << mediaJobId.toStdString() << ": " << job.lastError.value_or(QString()).toStdString();
    }
    std::map<std::string, int> committedPerHash;
    for (const fakebackend::FakeUploadAttempt &attempt : routes.attempts(signedIn.user)) {
        if (attempt.phase == "committed")
            ++committedPerHash[attempt.fileHash];
    }
    EXPECT_EQ(committedPerHash.size(), hashOfJob.size());
    for (const auto &[mediaJobId, hash] : hashOfJob) {
        EXPECT_EQ(committedPerHash[hash.toStdString()], 1) << mediaJobId.toStdString();
    }
}

} // namespace
} // namespace tavoni

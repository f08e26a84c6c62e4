/*
 * Checks the gate that compares the stored schema version with the current one, 19, and runs the
 * migration steps in between. The fixture fills the database, keeps the version in in-memory
 * preferences, and records which steps ran and what was logged. Each test sets a stored version,
 * runs the gate to its end, and then looks at the steps, the rows and the version left behind.
 */
#include "tests/app/data/collections_fixture.h"

#include "app/data/local_database_migrations.h"
#include "platform/log/log.h"
#include "tests/doubles/memory_preferences.h"
#include "tests/support/event_loop.h"

#include <stdexcept>

namespace tavoni::test {
namespace {

using Migrations = LocalDatabaseMigrations;

/// A database holding one row in each synced collection and one upload job.
class SchemaGateTest : public CollectionsTest
{
protected:
    void SetUp() override
    {
        stored(lecture(QStringLiteral("t1")));
        stored(result(QStringLiteral("t1")));
        stored(category(QStringLiteral("c1")));
        stored(folder(QStringLiteral("f1")));
        stored(job(QStringLiteral("media_1")));
        // The sink holds a pointer to this fixture, so TearDown must take it out again before the
        // fixture is destroyed.
        log::setSink([this](const QString &line) { logged.append(line); });
    }
    void TearDown() override { log::setSink({}); }

    // Waits for the gate to finish, so the checks after it see the final state and an exception
    // from the gate reaches the test.
    void run(Migrations::Steps steps = {}) { await(Migrations::runIfNeeded(*database, preferences, std::move(steps))); }

    bool syncedDataKept() const
    {
        return count<LectureEntity>() == 1 && count<LectureResultEntity>() == 1 && count<CategoryEntity>() == 1
            && count<FolderEntity>() == 1;
    }

    /// A step that notes its version and then succeeds, or fails.
    Migrations::Step step(qint64 version, bool fails = false)
    {
        // This lambda is a coroutine, and its captures live in the lambda object and not in the
        // coroutine's frame. The step therefore has to stay alive until its task has finished.
        return [this, version, fails](db::Database &) -> QCoro::Task<void> {
            // Noted before the throw, so a failing step also counts as having run.
            ran.push_back(version);
            if (fails)
                throw std::runtime_error("step failed");
            co_return;
        };
    }

    prefs::MemoryPreferences preferences;
    std::vector<qint64> ran;
    QStringList logged;
};

TEST_F(SchemaGateTest, WithoutStepsTheStoredVersionBecomesCurrentUnlessItIsNewerAndNothingIsCleared)
{
    struct Case
    {
        std::optional<qint64> stored;
        qint64 after;
        bool logsNewer;
    };
    // Missing and older versions are raised to 19. A newer one, 25, is left as it is and reported
    // with one log line.
    const std::vector<Case> cases {
        { std::nullopt, 19, false },
        { 0, 19, false },
        { 5, 19, false },
        { 19, 19, false },
        { 25, 25, true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stored.value_or(-1));
        // Each case starts without a version; otherwise the first case's 19 would still be there
        // for the next ones.
        preferences.remove(Migrations::versionKey);
        if (c.stored)
            preferences.setInt(Migrations::versionKey, *c.stored);
        logged.clear();

        run();

        EXPECT_EQ(preferences.getInt(Migrations::versionKey), c.after);
        EXPECT_TRUE(syncedDataKept());
        EXPECT_EQ(logged.size(), c.logsNewer ? 1 : 0) << logged.join('\n').toStdString();
    }
}

TEST_F(SchemaGateTest, StepsAboveTheStoredVersionRunInAscendingOrder)
{
    preferences.setInt(Migrations::versionKey, 10);

    // Given out of order. With 10 stored, steps 8 and 10 are already behind it, and 11 must run
    // before 19.
    run({ { 19, step(19) }, { 8, step(8) }, { 10, step(10) }, { 11, step(11) } });

    EXPECT_EQ(ran, (std::vector<qint64> { 11, 19 }));
    EXPECT_TRUE(syncedDataKept());
    EXPECT_EQ(preferences.getInt(Migrations::versionKey), 19);
}

TEST_F(SchemaGateTest, AFailingStepSkipsTheRestClearsTheSyncedCollectionsAndStillStoresTheVersion)
{
    preferences.setInt(Migrations::versionKey, 5);

    // Step 7 succeeds, 12 throws, and 13 is never reached.
    run({ { 7, step(7) }, { 12, step(12, true) }, { 13, step(13) } });

    EXPECT_EQ(ran, (std::vector<qint64> { 7, 12 }));
    EXPECT_EQ(count<LectureEntity>(), 0);
    EXPECT_EQ(count<LectureResultEntity>(), 0);
    EXPECT_EQ(count<CategoryEntity>(), 0);
    EXPECT_EQ(count<FolderEntity>(), 0);
    // The upload job is not a synced row, so it survives the clearing.
    EXPECT_EQ(count<MediaUploadJobEntity>(), 1);
    EXPECT_EQ(preferences.getInt(Migrations::versionKey), 19);
}

TEST_F(SchemaGateTest, ABrandNewDatabaseRunsNoStepEvenWhenStepsExist)
{
    // No version is stored, which counts as a new database and not as version 0. Step 3 would
    // throw if it ran, and the synced rows would be cleared.
    run({ { 3, step(3, true) }, { 19, step(19) } });

    EXPECT_TRUE(ran.empty());
    EXPECT_TRUE(syncedDataKept());
    EXPECT_EQ(preferences.getInt(Migrations::versionKey), 19);
}

TEST_F(SchemaGateTest, AVersionTheStoreCannotWriteFailsTheGateWhenItHadToBeWritten)
{
    struct Case
    {
        std::optional<qint64> stored;
        bool fails;
    };
    for (const Case &c : std::vector<Case> { { std::nullopt, true }, { 5, true }, { 19, false }, { 25, false } }) {
        SCOPED_TRACE(c.stored.value_or(-1));
        // The previous case left writes failing, so they must work again before this case can set
        // its version.
        preferences.setWritesFail(false);
        preferences.remove(Migrations::versionKey);
        if (c.stored)
            preferences.setInt(Migrations::versionKey, *c.stored);
        preferences.setWritesFail(true);

        if (c.fails) {
            // With no version or 5 the gate has to write 19 and cannot. With 19 or 25 there is
            // nothing to write, so the broken store goes unnoticed.
            EXPECT_THROW(run(), std::runtime_error);
        } else {
            EXPECT_NO_THROW(run());
            EXPECT_EQ(preferences.getInt(Migrations::versionKey), c.stored);
        }
        EXPECT_TRUE(syncedDataKept());
    }
}

} // namespace
} // namespace tavoni::test

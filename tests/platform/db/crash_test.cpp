#include "tests/platform/db/crash_tick.h"
#include "tests/platform/db/db_test_support.h"

#include <QProcess>
#include <QThread>

#include <csignal>
#include <map>
#include <random>
#include <set>

namespace tavoni::db::test {
namespace {

std::vector<std::int64_t> completeLines(const QByteArray &output)
{
    std::vector<std::int64_t> numbers;
    const QList<QByteArray> lines = output.split('\n');
    // The last piece is either empty or a line the writer had not finished: not acknowledged.
    for (qsizetype i = 0; i + 1 < lines.size(); ++i)
        numbers.push_back(lines[i].toLongLong());
    return numbers;
}

TEST(DbCrash, EveryAcknowledgedCommitSurvivesAKillAtARandomMoment)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("default.sqlite3");
    const unsigned seed = std::random_device {}();
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> delayMs(0, 150);
    std::map<std::int64_t, std::vector<std::int64_t>> acknowledged;
    bool anyCommitAcknowledged = false;

    for (std::int64_t run = 0; run < 25; ++run) {
        QProcess writer;
        writer.start(QStringLiteral(TAVONI_DB_CRASH_WRITER), { dir.path(), QString::number(run) });
        ASSERT_TRUE(writer.waitForStarted());
        // On a loaded machine the writer may need longer than the whole random window just to start; the kill
        // must land while commits are flowing, so the window opens with its first acknowledgement.
        ASSERT_TRUE(writer.waitForReadyRead(30000)) << writer.readAllStandardError().toStdString();
        QThread::msleep(static_cast<unsigned long>(delayMs(random)));
        ::kill(static_cast<pid_t>(writer.processId()), SIGKILL);
        ASSERT_TRUE(writer.waitForFinished());
        ASSERT_EQ(writer.exitStatus(), QProcess::CrashExit) << writer.readAllStandardError().toStdString();
        acknowledged[run] = completeLines(writer.readAllStandardOutput());
        anyCommitAcknowledged = anyCommitAcknowledged || !acknowledged[run].empty();

        {
            auto db = Database::open(dir.path(), "default", { &TickEntity::schema() });
            const auto ticks = db->collection<TickEntity>();
            for (const auto &[r, numbers] : acknowledged) {
                const auto stored = ticks.query().where(eq(&TickEntity::run, r)).project(&TickEntity::seq);
                const std::set<std::int64_t> present(stored.begin(), stored.end());
                for (std::int64_t n : numbers)
                    ASSERT_TRUE(present.contains(n)) << "run " << r << " lost acknowledged commit " << n;
            }
        }
        ASSERT_EQ(rawQuery(path, "PRAGMA integrity_check"), "ok") << "after run " << run;
    }
    EXPECT_TRUE(anyCommitAcknowledged) << "the writer never got to commit";
}

} // namespace
} // namespace tavoni::db::test

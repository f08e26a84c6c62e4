// Commits numbered rows until it is killed. A number is printed only after its commit returned, so every printed
// number is a commit the database acknowledged. Arguments: the folder and the run number.

#include "platform/db/database.h"
#include "tests/platform/db/crash_tick.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <exception>

using namespace tavoni::db;
using tavoni::db::test::TickEntity;

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: db_crash_writer <folder> <run>\n");
        return 2;
    }
    const std::int64_t run = std::atoll(argv[2]);
    // Rows of a few kilobytes fill the log quickly, so kills also land during checkpoints.
    const QString payload(1500, QLatin1Char('p'));
    try {
        auto db = Database::open(QString::fromLocal8Bit(argv[1]), QStringLiteral("default"), { &TickEntity::schema() });
        const auto ticks = db->collection<TickEntity>();
        for (std::int64_t seq = 1;; ++seq) {
            db->writeTxn([&](WriteTxn &txn) {
                TickEntity tick { kAutoId, run, seq, payload };
                ticks.put(txn, tick);
            });
            char line[32];
            const int length = std::snprintf(line, sizeof line, "%lld\n", static_cast<long long>(seq));
            if (::write(STDOUT_FILENO, line, static_cast<size_t>(length)) != length)
                return 1;
        }
    } catch (const std::exception &error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
}

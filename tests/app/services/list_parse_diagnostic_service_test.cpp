/*
 * Checks a log of dropped list items that is kept in the preferences as JSON strings. Recording
 * only queues an entry and a later posted turn writes it, while `records()` shows queued and
 * stored entries alike. The tests choose when posted turns run, which lets them look at the state
 * before and after a write.
 */
#include "app/core/list_parse.h"
#include "app/services/list_parse_diagnostic_service.h"
#include "platform/async/next_turn.h"
#include "platform/time/clock.h"
#include "tests/doubles/manual_clock.h"
#include "tests/doubles/memory_preferences.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

#include <memory>

namespace tavoni {
namespace {

class ListParseDiagnosticServiceTest : public ::testing::Test
{
protected:
    ListParseDiagnosticServiceTest() { time::setClock(&clock); }
    // The clock is a member, so it is withdrawn here, before it is destroyed.
    ~ListParseDiagnosticServiceTest() override { time::setClock(nullptr); }

    QStringList stored() const
    {
        return preferences.getStringList(ListParseDiagnosticService::preferenceKey).value_or(QStringList());
    }

    time::ManualClock clock { time::Instant::fromSeconds(1700000000) };
    prefs::MemoryPreferences preferences;
    ListParseDiagnosticService service { preferences };
};

// An entry takes its time when recorded, not when written: the clock moves on before the turn
// runs, yet the first still reads .000Z. Whole milliseconds print three digits and finer times
// six, so 1500 microseconds give .001500.
TEST_F(ListParseDiagnosticServiceTest, ADropIsStoredOnALaterTurnWithItsMembersInOrder)
{
    service.record({ ListParseSite::lectures, std::nullopt, 2, 5, QStringLiteral("Lecture.id: 필수 값이 없습니다") });
    clock.advance(time::Micros(1500));
    service.record({ ListParseSite::lectureChats, QStringLiteral("lec-7"), 1, 3, QStringLiteral("FormatError") });
    EXPECT_TRUE(stored().isEmpty()) << "the read that dropped items never waits for the disk";
    EXPECT_EQ(service.records().size(), 2) << "a record waiting to be stored is read all the same";

    async::runPostedTurns();
    EXPECT_EQ(stored(),
        (QStringList {
            R"({"timestamp":"2023-11-14T22:13:20.000Z","site":"lectures","scope":null,"dropped":2,"total":5,)"
            R"("reason":"Lecture.id: 필수 값이 없습니다"})",
            R"({"timestamp":"2023-11-14T22:13:20.001500Z","site":"lectureChats","scope":"lec-7","dropped":1,)"
            R"("total":3,"reason":"FormatError"})",
        }));
}

// With a limit of 50, the 51st record pushes out the first, leaving totals 2 to 51. Running the
// turns after every tenth record makes the limit hold across several writes, not just within one
// batch.
TEST_F(ListParseDiagnosticServiceTest, TheNewestFiftyAreKeptAndEntriesThatAreNotObjectsAreSkipped)
{
    preferences.setStringList(
        ListParseDiagnosticService::preferenceKey, { QStringLiteral("not json"), QStringLiteral("[1]") });
    for (int total = 1; total <= 51; ++total) {
        service.record({ ListParseSite::folders, std::nullopt, 1, total, QStringLiteral("r") });
        if (total % 10 == 0)
            async::runPostedTurns();
    }
    async::runPostedTurns();

    EXPECT_EQ(stored().size(), ListParseDiagnosticService::kept);
    const QList<QJsonObject> records = service.records();
    ASSERT_EQ(records.size(), 50);
    EXPECT_EQ(records.first().value(QStringLiteral("total")).toInt(), 2);
    EXPECT_EQ(records.last().value(QStringLiteral("total")).toInt(), 51);

    service.clear();
    EXPECT_TRUE(service.records().isEmpty());
    EXPECT_FALSE(preferences.contains(ListParseDiagnosticService::preferenceKey));
}

// The posted turn outlives the service, so when it runs it must neither use the destroyed object
// nor write the entry.
TEST(ListParseDiagnosticService, ARecordWaitingWhenTheServiceGoesIsDroppedQuietly)
{
    prefs::MemoryPreferences preferences;
    auto service = std::make_unique<ListParseDiagnosticService>(preferences);
    service->record({ ListParseSite::folders, std::nullopt, 1, 1, QStringLiteral("r") });
    service.reset();
    async::runPostedTurns();
    EXPECT_FALSE(preferences.contains(ListParseDiagnosticService::preferenceKey));
}

} // namespace
} // namespace tavoni

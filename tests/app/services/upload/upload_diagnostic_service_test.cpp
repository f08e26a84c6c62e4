/*
 * Checks how the upload diagnostic service keeps its events in preferences. A record is reduced,
 * numbered and appended to the list under eventsKey, with the last number used kept under
 * sequenceKey; records, clears, replays and reads take effect in the order they were asked for,
 * and records asked for together share one batch. An account has to be active in the scope when a
 * record is asked for and still be the same one when the list is written, otherwise the event is
 * dropped. The fixture puts the service on in-memory preferences that count writes and can run a
 * callback between two of them.
 */
#include "app/services/upload/upload_diagnostic_service.h"
#include "tests/doubles/manual_clock.h"

#include "app/services/upload/upload_account_scope.h"
#include "platform/time/clock.h"
#include "tests/doubles/memory_preferences.h"
#include "tests/support/event_loop.h"
#include "tests/support/qt_printers.h"
#include "tests/support/recording_neighbours.h"

#include <gtest/gtest.h>

#include <QJsonDocument>

#include <functional>
#include <tuple>
#include <vector>

namespace tavoni {
namespace {

using Service = UploadDiagnosticService;

/// Preferences in memory that let a test act right after a key was written, as another part of the app could.
class WatchedPreferences final : public prefs::Preferences
{
public:
    // Runs after the inner store has taken the value and, inside a batch, before the batch ends. A
    // callback that moves the account therefore lands between two writes of the same record.
    // Removing a key does not call it, and an empty function switches it off.
    std::function<void(const QString &key)> afterWrite;

    std::optional<prefs::PrefValue> value(const QString &key) const override { return m_inner.value(key); }
    bool setValue(const QString &key, const prefs::PrefValue &value) override
    {
        // Inside a batch the value still reaches the inner store at once, so later reads see it;
        // only the counting waits for endBatch. A counter and a list set in one batch thus add 1
        // to `writes`, not 2.
        if (m_batchDepth == 0)
            ++writes;
        const bool written = m_inner.setValue(key, value);
        if (afterWrite)
            afterWrite(key);
        return written;
    }
    bool remove(const QString &key) override { return m_inner.remove(key); }
    QStringList keys() const override { return m_inner.keys(); }
    void beginBatch() override { ++m_batchDepth; }
    bool endBatch() override
    {
        // Only the end that brings the depth back to zero counts, so nested batches add a single
        // write.
        if (--m_batchDepth == 0)
            ++writes;
        return true;
    }

    /// Writes of the store as a file would do them: each change outside a batch, each batch once.
    int writes = 0;

private:
    int m_batchDepth = 0;
    prefs::MemoryPreferences m_inner;
};

// Builds an entry in the same shape as the service writes it, so a test can seed the list without
// recording. The timestamp equals the one the fixture's clock produces.
QString storedEvent(qint64 sequence, const QString &eventName = QStringLiteral("upload_claimed"))
{
    return QStringLiteral("{\"timestamp\":\"2023-11-14T22:13:20.000Z\",\"sequence\":%1,\"event_name\":\"%2\","
                          "\"source_kind\":\"app\"}")
        .arg(sequence)
        .arg(eventName);
}

class UploadDiagnosticServiceTest : public ::testing::Test
{
protected:
    test::NeighbourJournal journal;
    test::RecordingTelemetry telemetry { journal };
    WatchedPreferences preferences;
    UploadAccountScope scope;
    time::ManualClock clock;
    // Declared last because members are built in order and destroyed in reverse: the service is
    // made from the members above and goes away before them. The callback stands for the notice
    // given after an event was stored.
    Service service { preferences, scope, clock, [this] { telemetry.notifyNewEvent(); } };

    void givenActiveAccount(const QString &owner = QStringLiteral("u1")) { scope.activate(owner); }

    // Waits for the task, so the event is stored, or dropped, by the time this returns.
    void record(const QString &eventName)
    {
        test::await(service.record(eventName, QStringLiteral("appRecording"), QStringLiteral("completed")));
    }

    QList<QJsonObject> events() { return test::await(service.readRecentEventsForTest()); }

    // An event without a whole-number sequence would show up as 0 here, which no test expects.
    QList<qint64> sequences()
    {
        QList<qint64> numbers;
        for (const QJsonObject &event : events())
            numbers.append(event.value(QStringLiteral("sequence")).toInteger());
        return numbers;
    }
};

TEST_F(UploadDiagnosticServiceTest, StoresTheReducedEventWithTimeAndNumber)
{
    givenActiveAccount();
    // Calls through the recorder interface, as a caller that knows nothing of the service would.
    UploadDiagnosticRecorder &recorder = service;

    test::await(recorder.record(QStringLiteral("app_lifecycle"), QStringLiteral("app"), QStringLiteral("paused")));
    test::await(recorder.record(QStringLiteral("app_lifecycle"), QStringLiteral("app"), QStringLiteral("inactive")));

    // The clock stands still, so both entries carry the same time and only the sequence tells them
    // apart. "inactive" is not a listed result; the event is kept and numbered all the same, with
    // just that value redacted.
    EXPECT_EQ(preferences.getStringList(Service::eventsKey),
        QStringList({ QStringLiteral("{\"timestamp\":\"2023-11-14T22:13:20.000Z\",\"sequence\":1,"
                                     "\"event_name\":\"app_lifecycle\",\"source_kind\":\"app\",\"result\":\"paused\"}"),
            QStringLiteral("{\"timestamp\":\"2023-11-14T22:13:20.000Z\",\"sequence\":2,"
                           "\"event_name\":\"app_lifecycle\",\"source_kind\":\"app\",\"result\":\"redacted\"}") }));
    EXPECT_EQ(preferences.getInt(Service::sequenceKey), 2);
    EXPECT_EQ(telemetry.newEventNotices, 2);
}

TEST_F(UploadDiagnosticServiceTest, WithoutAnActiveAccountNothingIsStoredOrTold)
{
    record(QStringLiteral("upload_claimed"));

    // No key at all means the counter was not used up either.
    EXPECT_TRUE(preferences.keys().isEmpty());
    EXPECT_EQ(telemetry.newEventNotices, 0);
}

TEST_F(UploadDiagnosticServiceTest, NumberingContinuesAboveTheHighestKnownSequence)
{
    // The next number is one above the larger of the counter and the sequence in the last list
    // entry: 41 with counter 50 gives 51, and 41 with counter 3 gives 42. Earlier entries are not
    // searched, so 90 followed by 41 still gives 42. A last entry that cannot be parsed, or whose
    // sequence is text or not whole, counts for nothing and leaves the counter to decide: 5 gives
    // 6.
    const struct
    {
        const char *name;
        QStringList stored;
        std::optional<qint64> counter;
        qint64 next;
    } cases[] = {
        { "nothing stored", {}, std::nullopt, 1 },
        { "counter only", {}, 7, 8 },
        { "counter key lost", { storedEvent(40), storedEvent(41) }, std::nullopt, 42 },
        { "counter ahead of the list", { storedEvent(41) }, 50, 51 },
        { "counter behind the list", { storedEvent(41) }, 3, 42 },
        { "only the last entry counts", { storedEvent(90), storedEvent(41) }, std::nullopt, 42 },
        { "integral number written as a fraction", { QStringLiteral("{\"sequence\":41.0}") }, std::nullopt, 42 },
        { "last entry not JSON", { storedEvent(41), QStringLiteral("{broken") }, 5, 6 },
        { "last entry not an object", { QStringLiteral("[41]") }, 5, 6 },
        { "sequence as text", { QStringLiteral("{\"sequence\":\"41\"}") }, 5, 6 },
        { "sequence not whole", { QStringLiteral("{\"sequence\":41.5}") }, 5, 6 },
    };
    givenActiveAccount();
    for (const auto &c : cases) {
        // Both keys are set anew for each row. The service has to read them again for each record
        // and not trust a number it remembers: the row that expects 42 after the row that reached
        // 51 would fail otherwise. An absent counter is removed, not set to 0.
        preferences.setStringList(Service::eventsKey, c.stored);
        if (c.counter)
            preferences.setInt(Service::sequenceKey, *c.counter);
        else
            preferences.remove(Service::sequenceKey);

        record(QStringLiteral("upload_claimed"));

        const QStringList after = preferences.getStringList(Service::eventsKey).value_or(QStringList());
        // Stops the test on a mismatch, since constLast below needs a non-empty list. The size
        // also shows that unreadable entries stay in the list.
        ASSERT_EQ(after.size(), c.stored.size() + 1) << c.name;
        EXPECT_EQ(QJsonDocument::fromJson(after.constLast().toUtf8())[QStringLiteral("sequence")].toInteger(), c.next)
            << c.name;
        EXPECT_EQ(preferences.getInt(Service::sequenceKey), c.next) << c.name;
    }
}

TEST_F(UploadDiagnosticServiceTest, TheRingKeepsTheNewestHundred)
{
    givenActiveAccount();
    // Seeds capacity - 1 entries, numbered from 1, so the first record fills the ring exactly and
    // the second has to push one out.
    QStringList almostFull;
    for (qint64 sequence = 1; sequence < Service::capacity; ++sequence)
        almostFull.append(storedEvent(sequence));
    preferences.setStringList(Service::eventsKey, almostFull);
    preferences.setInt(Service::sequenceKey, Service::capacity - 1);

    // The numbers are consecutive, so size, first and last are enough to tell which events are
    // held. The list must not be empty, as first() and last() require an element.
    const auto range = [this] {
        const QList<qint64> numbers = sequences();
        return std::tuple(numbers.size(), numbers.first(), numbers.last());
    };
    record(QStringLiteral("upload_completed"));
    EXPECT_EQ(range(), std::tuple(Service::capacity, 1, Service::capacity)) << "the hundredth event drops nothing";

    record(QStringLiteral("upload_failed"));
    // Dropping the oldest entry does not renumber the rest: the ring now runs from 2 to capacity +
    // 1.
    EXPECT_EQ(range(), std::tuple(Service::capacity, 2, Service::capacity + 1)) << "the next one drops the oldest";
    EXPECT_EQ(events().constLast().value(QStringLiteral("event_name")).toString(), QStringLiteral("upload_failed"));
}

TEST_F(UploadDiagnosticServiceTest, AfterAClearNumberingStartsAgainAtOne)
{
    givenActiveAccount();
    record(QStringLiteral("upload_claimed"));
    record(QStringLiteral("upload_completed"));

    // Both keys have to go. Had the counter stayed at 2, the next event would be number 3.
    test::await(service.clearRecentEvents());
    EXPECT_FALSE(preferences.contains(Service::eventsKey));
    EXPECT_FALSE(preferences.contains(Service::sequenceKey));

    record(QStringLiteral("upload_failed"));
    EXPECT_EQ(sequences(), QList<qint64>({ 1 }));
}

TEST_F(UploadDiagnosticServiceTest, NoEventOfAnAccountIsStoredOnceTheAccountMoved)
{
    const auto afterCounterWrite = [](WatchedPreferences &preferences, std::function<void()> act) {
        // Copies `act` into the callback, which outlives this call. The counter is written before
        // the list, so acting on its key hits the gap between the two.
        preferences.afterWrite = [act](const QString &key) {
            if (key == Service::sequenceKey)
                act();
        };
    };
    const struct
    {
        const char *name;
        // Moves the account away after the record was asked for, at the point the case is about.
        std::function<void(UploadAccountScope &, WatchedPreferences &)> moveAway;
        // What the counter holds afterwards: nothing if the account moved before any write, 1 if
        // the counter had already been written.
        std::optional<qint64> counter;
    } cases[] = {
        { "before the write's turn came",
            [](UploadAccountScope &scope, WatchedPreferences &) { scope.activate(QStringLiteral("u2")); },
            std::nullopt },
        { "by a switch between the counter and the list",
            [&](UploadAccountScope &scope, WatchedPreferences &preferences) {
                afterCounterWrite(preferences, [&scope] { scope.activate(QStringLiteral("u2")); });
            },
            1 },
        { "by a sign-out between the counter and the list",
            [&](UploadAccountScope &scope, WatchedPreferences &preferences) {
                afterCounterWrite(preferences, [&scope] { scope.beginQuiesce(QStringLiteral("u1")); });
            },
            1 },
    };
    for (const auto &c : cases) {
        // Starts each case from empty keys and, further down, from u1 again, because the case
        // before has moved the scope away from it.
        preferences.remove(Service::eventsKey);
        preferences.remove(Service::sequenceKey);
        preferences.afterWrite = nullptr;
        givenActiveAccount(QStringLiteral("u1"));

        // Asked for while u1 is active but not awaited yet. The write is still to come at this
        // point, as the first case's missing counter shows, and moveAway uses that gap.
        QCoro::Task<void> recorded = service.record(QStringLiteral("upload_claimed"), QStringLiteral("app"), {});
        c.moveAway(scope, preferences);
        test::await(std::move(recorded));

        // The event is not filed under the new account, and a counter already written is not taken
        // back.
        EXPECT_FALSE(preferences.contains(Service::eventsKey)) << c.name;
        EXPECT_EQ(preferences.getInt(Service::sequenceKey), c.counter) << c.name;
    }

    // The number the lost event used up is skipped, never handed out twice.
    preferences.afterWrite = nullptr;
    givenActiveAccount(QStringLiteral("u2"));
    record(QStringLiteral("upload_completed"));
    // The last case left the counter at 1 and no list, so the next event gets 2.
    EXPECT_EQ(sequences(), QList<qint64>({ 2 }));
}

TEST_F(UploadDiagnosticServiceTest, WritesClearsAndReplaysRunInCallOrder)
{
    // Each step is an event name to record, "clear" or "replay"; all of a case's steps are asked for at once.
    const struct
    {
        QStringList steps;
        // The result if the steps ran strictly one after another. In the second case the clear
        // removes the first event and its number, so the two records behind it become 1 and 2; a
        // replay neither removes events nor uses up a number.
        QStringList stored;
        QList<qint64> sequences;
    } cases[] = {
        { { QStringLiteral("upload_claimed"), QStringLiteral("upload_completed") },
            { QStringLiteral("upload_claimed"), QStringLiteral("upload_completed") }, { 1, 2 } },
        { { QStringLiteral("upload_claimed"), QStringLiteral("clear"), QStringLiteral("upload_completed"),
              QStringLiteral("upload_failed") },
            { QStringLiteral("upload_completed"), QStringLiteral("upload_failed") }, { 1, 2 } },
        { { QStringLiteral("upload_claimed"), QStringLiteral("upload_completed"), QStringLiteral("clear") }, {}, {} },
        { { QStringLiteral("upload_claimed"), QStringLiteral("replay"), QStringLiteral("upload_failed") },
            { QStringLiteral("upload_claimed"), QStringLiteral("upload_failed") }, { 1, 2 } },
    };
    givenActiveAccount();
    for (const auto &c : cases) {
        // Resets the counter as well as the list, so each case numbers from 1.
        test::await(service.clearRecentEvents());
        // Holds the tasks without awaiting them, so that all steps are pending together.
        std::vector<QCoro::Task<void>> running;
        for (const QString &step : c.steps) {
            if (step == QStringLiteral("clear"))
                running.push_back(service.clearRecentEvents());
            else if (step == QStringLiteral("replay"))
                running.push_back(service.replayRecentEvents());
            else
                running.push_back(service.record(step, QStringLiteral("app"), {}));
        }
        // The read waits for everything asked for before it.
        const QList<QJsonObject> stored = events();

        QStringList names;
        for (const QJsonObject &event : stored)
            names.append(event.value(QStringLiteral("event_name")).toString());
        EXPECT_EQ(names, c.stored) << c.steps.join(u' ').toStdString();
        EXPECT_EQ(sequences(), c.sequences) << c.steps.join(u' ').toStdString();
        // The work is done by now; awaiting still matters because it rethrows a failure a task
        // ended with.
        for (QCoro::Task<void> &task : running)
            test::await(std::move(task));
    }
}

TEST_F(UploadDiagnosticServiceTest, EventsAskedForTogetherAreStoredInOneWriteBeforeAnyOfThemCompletes)
{
    givenActiveAccount();
    std::vector<QCoro::Task<void>> running;
    for (const char *name : { "upload_chunk_response", "upload_chunk_completed", "upload_phase_changed" })
        running.push_back(service.record(QString::fromLatin1(name), QStringLiteral("app"), {}));

    // Awaits only the first of three tasks. The checks below then prove that the other two events
    // went out in the same batch: separate writes would show a higher count or a shorter list.
    test::await(std::move(running.front()));
    EXPECT_EQ(preferences.writes, 1);
    EXPECT_EQ(preferences.getStringList(Service::eventsKey).value_or(QStringList()).size(), 3);
    EXPECT_EQ(preferences.getInt(Service::sequenceKey), 3);
    for (std::size_t i = 1; i < running.size(); ++i)
        test::await(std::move(running[i]));

    record(QStringLiteral("upload_completed"));
    // A record asked for later forms its own batch, so its counter and list add just one write.
    EXPECT_EQ(preferences.writes, 2);
    EXPECT_EQ(sequences(), QList<qint64>({ 1, 2, 3, 4 }));
}

TEST_F(UploadDiagnosticServiceTest, ReadingSkipsEntriesThatAreNotJsonObjects)
{
    // No account is active here, so reading does not depend on one. `[1]` is valid JSON but not an
    // object, and is skipped just like the broken text.
    preferences.setStringList(
        Service::eventsKey, { storedEvent(1), QStringLiteral("[1]"), QStringLiteral("{broken"), storedEvent(2) });
    EXPECT_EQ(sequences(), QList<qint64>({ 1, 2 }));
}

} // namespace
} // namespace tavoni

/*
 * Tests how a lecture list model turns each new list into row signals, and how its date sections
 * follow the clock. A test loads a first list, attaches a SignalLog, makes a change and then
 * compares the logged text, the log's replayed ids and the model's own rows. The log has to be
 * attached after the first list, or the loading itself would be logged. The time tests run in the
 * Seoul zone with a hand-moved clock, which they set before the model gets its list, because
 * sections depend on the current local day.
 */
#include "app/navigation/app_lifecycle.h"
#include "app/providers/lecture_sort.h"
#include "app/views/dashboard/list/lecture_sections_model.h"
#include "tests/doubles/manual_app_lifecycle.h"
#include "tests/doubles/manual_timers.h"
#include "tests/support/qml_scene.h"
#include "tests/support/qt_printers.h"
#include "tests/support/scoped_env.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QDateTime>
#include <QRandomGenerator>
#include <QStringList>

#include <ctime>
#include <memory>

namespace tavoni {
namespace {

using time::Instant;
using namespace std::chrono_literals;

/// Every structural signal of a model as text, and the ids it must show if a view followed only those signals.
class SignalLog
{
public:
    explicit SignalLog(LectureSectionsModel &model)
        : m_model(model)
    {
        // The view's copy starts from the rows as they are.
        mirror = ids();
        QObject::connect(
            &model, &QAbstractItemModel::rowsInserted, &m_listening, [this](const QModelIndex &, int first, int last) {
                // The new ids are read from the model while the signal is being handled, so the
                // model must already hold the rows. Going upwards keeps each index right, because
                // the places before it are filled by then.
                entries << QStringLiteral("insert %1-%2").arg(first).arg(last);
                for (int i = first; i <= last; ++i)
                    mirror.insert(i, idAt(i));
            });
        QObject::connect(
            &model, &QAbstractItemModel::rowsRemoved, &m_listening, [this](const QModelIndex &, int first, int last) {
                entries << QStringLiteral("remove %1-%2").arg(first).arg(last);
                mirror.remove(first, last - first + 1);
            });
        QObject::connect(&model, &QAbstractItemModel::rowsMoved, &m_listening,
            [this](const QModelIndex &, int first, int last, const QModelIndex &, int to) {
                // Qt counts the destination in rows as they were before the move. Taking the row
                // out first shifts later places up by one, so a downward move inserts at to - 1.
                // For "move 1->4" on abcd, taking b leaves acd and inserting at 3 gives acdb. An
                // upward move such as 3->0 needs no correction.
                entries << QStringLiteral("move %1->%2").arg(first).arg(to);
                ASSERT_EQ(first, last);
                const QString id = mirror.takeAt(first);
                mirror.insert(to > first ? to - 1 : to, id);
            });
        QObject::connect(
            &model, &QAbstractItemModel::dataChanged, &m_listening, [this](const QModelIndex &a, const QModelIndex &b) {
                // The mirror holds ids only, and a change must keep a row's id. If a model swapped
                // lectures under a plain change signal, the mirror would keep the old id and the
                // comparison would fail.
                entries << QStringLiteral("change %1-%2").arg(a.row()).arg(b.row());
            });
        // The mirror is left as it is on a reset, so a model cannot pass by resetting instead of
        // naming its changes.
        QObject::connect(
            &model, &QAbstractItemModel::modelReset, &m_listening, [this] { entries << QStringLiteral("reset"); });
    }

    QStringList ids() const
    {
        QStringList out;
        for (int i = 0; i < m_model.rowCount(); ++i)
            out << idAt(i);
        return out;
    }
    QString idAt(int row) const
    {
        return m_model.data(m_model.index(row), LectureSectionsModel::LectureIdRole).toString();
    }

    QStringList entries;
    QStringList mirror;

private:
    // The log reads rows through this reference, so the model has to outlive it. The context
    // object below is declared last and therefore destroyed first, which cuts the connections
    // before the lists they write to are gone.
    LectureSectionsModel &m_model;
    /// Ends the connections with the log.
    QObject m_listening;
};

// Cards made with the same id and time get the same values here, so reloading the same letters
// counts as no change. With the default time they differ only in id and title, which keeps date
// grouping out of tests that don't ask for it.
Lecture card(const QString &id, Instant createdAt = Instant::fromSeconds(1772000000))
{
    Lecture lecture;
    lecture.id = id;
    lecture.title = id;
    lecture.status = QStringLiteral("completed");
    lecture.resultDownloaded = true;
    lecture.createdAt = createdAt;
    return lecture;
}

// One lecture per letter, in the order of the letters. An empty string gives an empty list.
QList<Lecture> cards(const QString &ids)
{
    QList<Lecture> out;
    for (const QChar id : ids)
        out << card(QString(id));
    return out;
}

// In one box without headings, so the first and last flags are the only neighbours' business.
TEST(LectureSectionsModel, NewListsArriveAsTheChangesThatLeadToThem)
{
    // The trailing changes come from the box's ends. From bc to abc, b moves to row 1 and is no
    // longer first, hence "change 1-1". From ad to abcd, a is still first and d still last, so the
    // insert is enough. From abcd to acdb, d at row 2 stops being last and b at row 3 becomes
    // last, hence "change 2-3".
    const struct
    {
        const char *name;
        const char *before;
        const char *after;
        // Each signal's rows count in the list as the earlier signals left it. In "everything",
        // removing 3-4 leaves abcf, the two moves give fabc and then fbca, and the inserts give
        // xfbca and xfbcay. Then f at row 1 is no longer last and a at row 4 no longer first, so
        // both change.
        const char *signalsText;
    } cases[] = {
        { "same list", "abc", "abc", "" },
        { "insert at the top", "bc", "abc", "insert 0-0; change 1-1" },
        { "insert a run", "ad", "abcd", "insert 1-2" },
        { "remove in the middle", "abc", "ac", "remove 1-1" },
        { "remove the last", "abc", "ab", "remove 2-2; change 1-1" },
        { "move down", "abcd", "acdb", "move 1->4; change 2-3" },
        { "move to the top", "abcd", "dabc", "move 3->0; change 0-1; change 3-3" },
        // b and c keep their order, so only f and a move.
        { "everything", "abcdef", "xfbcay",
            "remove 3-4; move 3->0; move 1->4; insert 0-0; insert 5-5; change 1-1; change 4-4" },
        { "to empty", "ab", "", "remove 0-1" },
        { "from empty", "", "ab", "insert 0-1" },
    };
    for (const auto &c : cases) {
        LectureSectionsModel model;
        // In this mode the tester logs a broken model rule as a warning and does not abort the
        // run.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);
        model.setLectureList(cards(QString::fromLatin1(c.before)), LectureSort::title);
        SignalLog log(model);
        model.setLectureList(cards(QString::fromLatin1(c.after)), LectureSort::title);
        EXPECT_EQ(log.entries.join(QStringLiteral("; ")), QString::fromLatin1(c.signalsText)) << c.name;
        // The mirror proves the signals and the ids below prove the rows. Either could be right
        // while the other is wrong, so both are compared.
        EXPECT_EQ(log.mirror.join(QString()), QString::fromLatin1(c.after)) << c.name;
        EXPECT_EQ(log.ids().join(QString()), QString::fromLatin1(c.after)) << c.name;
    }
}

TEST(LectureSectionsModel, AProgressTickChangesOneRowAndNothingElse)
{
    LectureSectionsModel model;
    QList<Lecture> list = cards(QStringLiteral("abcde"));
    list[2].status = QStringLiteral("processing");
    list[2].processProgress = 0.28;
    model.setLectureList(list, LectureSort::newest);
    SignalLog log(model);

    // The same list object is edited and handed over again, so the model has to compare contents
    // to find the one row that differs.
    list[2].processProgress = 0.29;
    model.setLectureList(list, LectureSort::newest);

    EXPECT_EQ(log.entries, QStringList { QStringLiteral("change 2-2") });
    // As a double, 0.29 * 100 falls just below 29, so a label that cut off the fraction would read
    // 28%.
    EXPECT_EQ(model.data(model.index(2), LectureSectionsModel::RowRole).value<LectureRowView>().badgeLabel(),
        QStringLiteral("정리중 29%"));
}

// A delegate that showed a row read its view and date; when the lecture changes, the same row tells it so and then
// reads as the new lecture, while the rows around it stay as they were.
TEST(LectureSectionsModel, AShownRowFollowsItsChangedLectureInPlace)
{
    LectureSectionsModel model;
    QList<Lecture> list = cards(QStringLiteral("abc"));
    list[1].status = QStringLiteral("processing");
    list[1].processProgress = 0.28;
    model.setLectureList(list, LectureSort::title);
    // Joins the badge and the date text with a bar, so that one comparison covers both and neither
    // can run into the other.
    const auto shown = [&model](int row) {
        return model.data(model.index(row), LectureSectionsModel::RowRole).value<LectureRowView>().badgeLabel() + u'|'
            + model.data(model.index(row), LectureSectionsModel::DateTextRole).toString();
    };
    const QString before = shown(1);
    const QString neighbour = shown(2);
    SignalLog log(model);

    // Two fields change in one new list, yet a single change signal for the row is expected.
    list[1].processProgress = 0.5;
    list[1].durationSeconds = 3900;
    model.setLectureList(list, LectureSort::title);

    EXPECT_EQ(log.entries, QStringList { QStringLiteral("change 1-1") });
    EXPECT_NE(shown(1), before);
    // Only the two ends are compared, because the date between them depends on the local zone and
    // this test doesn't set one. The 3900 seconds are 65 minutes, shown as one hour and five
    // minutes.
    EXPECT_TRUE(shown(1).startsWith(QStringLiteral("정리중 50%|"))) << shown(1).toStdString();
    EXPECT_TRUE(shown(1).endsWith(QStringLiteral(" · 1시간 5분"))) << shown(1).toStdString();
    EXPECT_EQ(shown(2), neighbour);
}

TEST(LectureSectionsModel, SelectionChangesOnlyTheRowsItTouches)
{
    LectureSectionsModel model;
    QList<Lecture> list = cards(QStringLiteral("abc"));
    list[1].status = QStringLiteral("queued"); // a server card with a button of its own
    model.setLectureList(list, LectureSort::title);
    // Shown before the switch, as the cards of a list on screen are.
    EXPECT_FALSE(model.data(model.index(1), LectureSectionsModel::RowRole).value<LectureRowView>().wholeRowTarget);
    SignalLog log(model);

    model.setSelectionMode(true);
    EXPECT_EQ(log.entries, QStringList { QStringLiteral("change 1-1") }) << "only b stops taking its own taps";
    EXPECT_TRUE(model.data(model.index(1), LectureSectionsModel::RowRole).value<LectureRowView>().wholeRowTarget);

    log.entries.clear();
    // Rows 0 and 2 are not neighbours, so they get separate signals, in row order and not in the
    // order of the ids passed. The second call drops only a, so c at row 2 stays silent and the
    // last entry is for row 0.
    model.setSelectedIds({ QStringLiteral("c"), QStringLiteral("a") });
    model.setSelectedIds({ QStringLiteral("c") });
    EXPECT_EQ(log.entries,
        (QStringList { QStringLiteral("change 0-0"), QStringLiteral("change 2-2"), QStringLiteral("change 0-0") }));
    EXPECT_TRUE(model.data(model.index(2), LectureSectionsModel::SelectedRole).toBool());
    EXPECT_FALSE(model.data(model.index(0), LectureSectionsModel::SelectedRole).toBool());
}

// Random lists against one another: whatever the change, a view that follows the signals ends with the new order.
TEST(LectureSectionsModel, AnyListFollowsFromItsSignals)
{
    // The fixed seed gives the same lists on each run, so a failing round can be repeated.
    QRandomGenerator random(26);
    LectureSectionsModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);
    for (int round = 0; round < 200; ++round) {
        QString ids;
        // Each of the 16 letters is kept with a chance of two in three and put at a random place,
        // the end included. Ids therefore never repeat within a list, while both membership and
        // order differ between rounds.
        for (QChar id = u'a'; id <= u'p'; id = QChar(id.unicode() + 1)) {
            if (random.bounded(3) != 0)
                ids.insert(random.bounded(int(ids.size()) + 1), id);
        }
        // The model keeps the list of the round before, and the new log starts from it. Each round
        // thus tests the step between two random lists; only the first starts from empty.
        SignalLog log(model);
        model.setLectureList(cards(ids), LectureSort::title);
        ASSERT_EQ(log.mirror.join(QString()), ids) << "round " << round;
        ASSERT_FALSE(log.entries.contains(QStringLiteral("reset")));
    }
}

/// The model's clock, timers and zone for one test: Seoul, a hand-moved clock set to a local wall time.
class LectureSectionsTimeTest : public ::testing::Test
{
protected:
    // The zone member is initialised before this body runs, so tzset already reads the Seoul
    // value.
    LectureSectionsTimeTest() { ::tzset(); }
    ~LectureSectionsTimeTest() override
    {
        // Members are destroyed only after this body. The override has to end here by hand, or the
        // tzset that follows would still read Seoul and leave later tests in that zone.
        tz.reset();
        ::tzset();
    }

    static Instant local(const char *wallClock)
    {
        // The text carries no offset, so Qt reads it as local time, which is Seoul while the
        // fixture lives. Noon on 4 March becomes 03:00 UTC.
        const QDateTime at = QDateTime::fromString(QString::fromLatin1(wallClock), Qt::ISODate);
        EXPECT_TRUE(at.isValid()) << wallClock;
        return Instant::fromMillis(at.toMSecsSinceEpoch());
    }

    /// "id:section:first/last" per row.
    static QStringList sections(const LectureSectionsModel &model)
    {
        QStringList out;
        for (int i = 0; i < model.rowCount(); ++i) {
            const QModelIndex row = model.index(i);
            // A lone row reads "FL", and a row inside a box ends in a bare colon. With no heading
            // either, it looks like "t1::".
            out << QStringLiteral("%1:%2:%3%4")
                       .arg(row.data(LectureSectionsModel::LectureIdRole).toString(),
                           row.data(LectureSectionsModel::SectionRole).toString(),
                           row.data(LectureSectionsModel::FirstInSectionRole).toBool() ? "F" : "",
                           row.data(LectureSectionsModel::LastInSectionRole).toBool() ? "L" : "");
        }
        return out;
    }

    std::unique_ptr<test::ScopedEnv> tz = std::make_unique<test::ScopedEnv>("TZ", "Asia/Seoul");
    async::ManualTime manual;
};

TEST_F(LectureSectionsTimeTest, SectionsAreRunsOfOneDateGroupAndFollowEachNewList)
{
    manual.clock.setNow(local("2026-03-04T12:00:00")); // a Wednesday
    LectureSectionsModel model;
    // The list is deliberately out of date order: dec stands between two February lectures. The
    // model keeps the given order and groups only neighbours, so 2월 appears as two separate boxes.
    // t1 and y are two minutes apart but fall on either side of midnight.
    const QList<Lecture> list {
        card("t2", local("2026-03-04T09:00:00")),
        card("t1", local("2026-03-04T00:01:00")),
        card("y", local("2026-03-03T23:59:00")),
        card("feb", local("2026-02-10T10:00:00")),
        card("dec", local("2025-12-31T10:00:00")),
        card("feb2", local("2026-02-01T10:00:00")),
    };
    model.setLectureList(list, LectureSort::newest);
    EXPECT_EQ(sections(model),
        (QStringList { "t2:오늘:F", "t1:오늘:L", "y:어제:FL", "feb:2월:FL", "dec:2025년 12월:FL", "feb2:2월:FL" }));
    EXPECT_EQ(model.data(model.index(4), LectureSectionsModel::DateTextRole).toString(), QStringLiteral("25.12.31"));

    // A diff that takes away the one lecture of yesterday joins nothing and leaves today's box closed.
    QList<Lecture> next = list;
    // Once y is gone, feb moves up to index 2, so the next line gives the duration to feb.
    next.removeAt(2);
    next[2].durationSeconds = 3900;
    model.setLectureList(next, LectureSort::newest);
    EXPECT_EQ(
        sections(model), (QStringList { "t2:오늘:F", "t1:오늘:L", "feb:2월:FL", "dec:2025년 12월:FL", "feb2:2월:FL" }));
    EXPECT_EQ(
        model.data(model.index(2), LectureSectionsModel::DateTextRole).toString(), QStringLiteral("2.10 · 1시간 5분"));

    // Sorting by title turns date sections off: the headings are empty and the whole list is one
    // box. The order stays as passed in, so the caller does the sorting.
    model.setLectureList(next, LectureSort::title);
    EXPECT_EQ(sections(model), (QStringList { "t2::F", "t1::", "feb::", "dec::", "feb2::L" }));

    model.setLectureList({}, LectureSort::newest);
    EXPECT_EQ(model.rowCount(), 0);
}

TEST_F(LectureSectionsTimeTest, RegroupsOneSecondAfterEachLocalMidnightWithoutAnyOtherTrigger)
{
    manual.clock.setNow(local("2026-03-04T12:00:00")); // a Wednesday
    LectureSectionsModel model;
    model.setLectureList(
        { card("today", local("2026-03-04T00:01:00")), card("yesterday", local("2026-03-03T23:59:00")) },
        LectureSort::newest);
    SignalLog log(model);

    // Noon plus 12 hours is exactly 00:00:00, when the old groups must still stand. The regrouping
    // comes at 00:00:01.
    manual.advance(12h);
    EXPECT_EQ(sections(model), (QStringList { "today:오늘:FL", "yesterday:어제:FL" })) << "at midnight itself";
    manual.advance(1s);
    EXPECT_EQ(sections(model), (QStringList { "today:어제:FL", "yesterday:이번 주:FL" }));
    EXPECT_FALSE(log.entries.contains(QStringLiteral("reset")));

    // This goes from 00:00:01 to exactly the next midnight, showing that the timer was armed again
    // for the new day.
    manual.advance(24h - 1s);
    EXPECT_EQ(sections(model), (QStringList { "today:어제:FL", "yesterday:이번 주:FL" }));
    manual.advance(1s);
    // On Friday both lectures fall under this week, so the two boxes join into one with a first
    // and a last row.
    EXPECT_EQ(sections(model), (QStringList { "today:이번 주:F", "yesterday:이번 주:L" }));
    // One pending timer means that each regrouping replaced the old one and did not add to it.
    EXPECT_EQ(manual.timers.pendingCount(), 1);
}

TEST_F(LectureSectionsTimeTest, RegroupsWhenTheAppComesBackAndArmsTheTimerFromThen)
{
    manual.clock.setNow(local("2026-03-08T20:00:00")); // a Sunday
    ManualAppLifecycle lifecycle(AppLifecycleState::hidden);
    LectureSectionsModel model;
    model.setLifecycle(&lifecycle);
    model.setLectureList({ card("sunday", local("2026-03-08T09:00:00")), card("monday", local("2026-03-02T09:00:00")) },
        LectureSort::newest);
    EXPECT_EQ(sections(model), (QStringList { "sunday:오늘:FL", "monday:이번 주:FL" }));

    // The machine slept past midnight: the wall clock moved on, the timers did not.
    manual.clock.setNow(local("2026-03-09T08:00:00"));
    // Leaving the hidden state is not enough; the groups stay until the state is resumed.
    lifecycle.set(AppLifecycleState::inactive);
    EXPECT_EQ(sections(model), (QStringList { "sunday:오늘:FL", "monday:이번 주:FL" }));
    lifecycle.set(AppLifecycleState::resumed);
    // Weeks start on Monday, so 2 March is now last week. Sunday belongs to that week as well, but
    // yesterday takes precedence.
    EXPECT_EQ(sections(model), (QStringList { "sunday:어제:FL", "monday:지난주:FL" }));

    // The next regrouping counts from the resume: 16 hours and a second later, not from the old arming.
    EXPECT_EQ(manual.timers.pendingCount(), 1);
    // From 08:00 to 00:00:01 is 16 hours and a second. The arming made at 20:00 would still show 4
    // hours and a second.
    EXPECT_EQ(manual.timers.nextDueIn(), std::optional<time::Micros>(16h + 1s));
}

TEST_F(LectureSectionsTimeTest, AModelMadeByQmlRegroupsWhenTheRunsLifecycleResumes)
{
    manual.clock.setNow(local("2026-03-08T20:00:00")); // a Sunday
    ManualAppLifecycle lifecycle(AppLifecycleState::hidden);
    // Nothing calls setLifecycle here; the model has to find the lifecycle through the provider.
    // The scene only borrows it, so it is declared first and outlives the scene.
    test::QmlScene scene(state::Overrides().with(appLifecycleProvider,
        [&lifecycle](state::Ref &) { return state::Service<AppLifecycleSource>::borrowing(&lifecycle); }));
    ASSERT_TRUE(scene.load("LectureSectionsModel { objectName: \"sections\" }"));
    auto *model = scene.find<LectureSectionsModel>("sections");
    ASSERT_TRUE(model);
    model->setLectureList({ card("sunday", local("2026-03-08T09:00:00")) }, LectureSort::newest);

    manual.clock.setNow(local("2026-03-09T08:00:00"));
    lifecycle.set(AppLifecycleState::resumed);

    EXPECT_EQ(sections(*model), QStringList { "sunday:어제:FL" });
}

} // namespace
} // namespace tavoni

/*
 * Runs the storage saver's sweep against a local database, real files under a fresh data root and
 * a fake backend, with a clock moved by hand. A test sets up lectures and audio files, calls
 * sweepNow() and then looks at three traces: the files left on disk, the lecture ids the saver
 * asked to have freed, and the report texts the backend received. The deletion is done by the
 * fixture's freeLectureAudio(), so the test decides what it frees and when it fails. Because the
 * clock stands still during a sweep, the expected report can be built from clock.now() afterwards.
 */
#include "app/core/preference_write_error.h"
#include "app/data/lecture_entity.h"
#include "app/services/audio/storage_saver_service.h"
#include "platform/async/future.h"
#include "platform/async/next_turn.h"
#include "platform/log/log.h"
#include "platform/time/iso8601.h"
#include "tests/app/services/audio/usage_report_fixture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <stdexcept>

namespace tavoni {
namespace {

using std::chrono::days;
using std::chrono::hours;
using std::chrono::minutes;
using test::await;

const std::string saverRoute = "/api/v1/metrics/storage-saver";

class StorageSaverServiceTest : public test::UsageReportTest
{
protected:
    void givenLecture(const QString &serverId, std::optional<time::Instant> lastPlayedAt)
    {
        LectureEntity lecture;
        lecture.serverId = serverId;
        lecture.title = QStringLiteral("광합성");
        lecture.status = QStringLiteral("completed");
        // Ninety days back is past the sixty-day limit, so a never-played lecture that survives a
        // sweep does so for its missing play time and not for being new.
        lecture.createdAt = clock.now() - days(90);
        lecture.lastPlayedAt = lastPlayedAt;
        stored(lecture);
    }

    /// A file of `bytes` bytes at `relativePath` under the data root.
    QString givenFile(const QString &relativePath, qint64 bytes)
    {
        const QString path = dataRoot() + QLatin1Char('/') + relativePath;
        // Opening a file for writing does not create its folder, so the folder is made first.
        QDir().mkpath(QFileInfo(path).path());
        // The file closes when this object goes out of scope at the return, which flushes the
        // bytes before a sweep measures or deletes them.
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(bytes, 'a'));
        return path;
    }

    /// The lecture audio store as far as the saver sees it: deletes the lecture's files in "audio_cache", a turn
    /// later, and answers the bytes freed; the audio of "unremovable" cannot be deleted.
    QCoro::Task<qint64> freeLectureAudio(QString taskId)
    {
        // Noted before the wait and the throw, so an id whose deletion fails still shows up in the
        // list.
        asked << taskId;
        // Finishing a turn later makes the sweep really suspend here, which gives an overlapping
        // sweep the chance to start in the middle.
        async::Promise<void> turn;
        async::postToNextTurn([turn]() mutable { turn.setValue(); });
        async::Future<void> later = turn.future();
        co_await later;
        if (taskId == QStringLiteral("unremovable"))
            throw std::runtime_error("the file is in use");
        qint64 freed = 0;
        QDir cache(dataRoot() + QStringLiteral("/audio_cache"));
        // Lists the folder's own files without going into subfolders; a missing folder gives an
        // empty list and so 0 bytes.
        for (const QFileInfo &file : cache.entryInfoList(QDir::Files)) {
            // Read before the removal, because the file can no longer be measured after it.
            const qint64 size = file.size();
            // The dot ends the id: "idle" matches idle.m4a and idle.mp3 but would not match
            // idle-2.m4a. The size counts only when the removal succeeded.
            if (file.fileName().startsWith(taskId + QLatin1Char('.')) && QFile::remove(file.filePath()))
                freed += size;
        }
        co_return freed;
    }

    void sweepNow() { await(saver.sweep()); }
    QStringList sweepReports() const { return reportTextsTo(saverRoute); }

    // Goes through the same textOf() as the received reports. QJsonObject sorts its keys, so both
    // sides agree whatever order was sent; the order on the wire has its own test below.
    static QString reportOf(time::Instant sweptAt, int count, qint64 freed, const char *toggle)
    {
        return textOf({ { "swept_at", time::formatIso(sweptAt) }, { "deleted_count", count }, { "freed_bytes", freed },
            { "toggle_state", toggle } });
    }

    // Declared before the saver, whose callback writes to it, so it is built earlier and destroyed
    // later.
    QStringList asked;
    StorageSaverService saver { { .preferences = preferences,
        .clock = clock,
        .freeLectureAudio = [this](QString taskId) { return freeLectureAudio(std::move(taskId)); },
        .api = reportClient() } };
};

// The limit is inclusive: one second short of six hours the second sweep does nothing, and at
// exactly six hours it runs and reports again.
TEST_F(StorageSaverServiceTest, ASweepRunsAtMostOnceEverySixHours)
{
    const time::Instant first = clock.now();
    sweepNow();
    EXPECT_EQ(preferences.getString(StorageSaverService::lastSweptKey), time::formatIso(first));

    clock.advance(hours(6) - std::chrono::seconds(1));
    sweepNow();
    EXPECT_EQ(sweepReports().size(), 1);

    clock.advance(std::chrono::seconds(1));
    sweepNow();
    ASSERT_EQ(sweepReports().size(), 2);
    EXPECT_EQ(sweepReports()[1], reportOf(clock.now(), 0, 0, "off"));
}

TEST_F(StorageSaverServiceTest, TheReportsKeysGoInTheOrderTheServerReadsThem)
{
    sweepNow();
    // Takes the raw body, since parsing would sort the keys and put deleted_count before swept_at.
    const std::vector<fakebackend::RecordedRequest> sent = backend.requestsTo("POST", saverRoute);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(QString::fromStdString(sent[0].body),
        QStringLiteral(R"({"swept_at":"%1","deleted_count":0,"freed_bytes":0,"toggle_state":"off"})")
            .arg(time::formatIso(clock.now())));
}

TEST_F(StorageSaverServiceTest, TheStoredTimeOfTheLastSweepHoldsTheNextOneBackOnlyWhenItCanBeRead)
{
    struct Case
    {
        const char *name;
        std::optional<prefs::PrefValue> stored;
        bool runs;
    };
    const QString hourAgo = time::formatIso(clock.now() - hours(1));
    const QString sevenHoursAgo = time::formatIso(clock.now() - hours(7));
    // The clock reads 2026-03-07T00:00:00Z, so 08:00 at +09:00 is 23:00Z the day before, one hour
    // ago; ignoring the offset would place it in the future. The number in the last row is 3600
    // below the clock's 1772841600 seconds: it would also mean an hour ago, but it is not a text
    // and holds nothing back.
    for (const Case &row :
        { Case { "never swept", std::nullopt, true }, Case { "an hour ago", prefs::PrefValue(hourAgo), false },
            Case {
                "an hour ago in another zone", prefs::PrefValue(QStringLiteral("2026-03-07T08:00:00+09:00")), false },
            Case { "seven hours ago", prefs::PrefValue(sevenHoursAgo), true },
            Case { "unreadable text", prefs::PrefValue(QStringLiteral("어제 저녁")), true },
            Case { "not a text", prefs::PrefValue(qint64(1772838000)), true } }) {
        // One saver serves all rows and a sweep that runs stores its own time, so each row puts
        // the key into its starting state again.
        if (row.stored)
            preferences.setValue(StorageSaverService::lastSweptKey, *row.stored);
        else
            preferences.remove(StorageSaverService::lastSweptKey);
        // Without this the count below would include the reports of earlier rows.
        backend.clearLog();

        sweepNow();

        EXPECT_EQ(sweepReports().size(), row.runs ? 1 : 0) << row.name;
    }
}

// Being switched off stops the deleting, not the sweep: the report still goes out and the time is
// still stored, so the six-hour wait applies here too.
TEST_F(StorageSaverServiceTest, SwitchedOffASweepDeletesNothingAndReportsOffWithZeros)
{
    givenLecture(QStringLiteral("idle"), clock.now() - days(61));
    const QString audio = givenFile(QStringLiteral("audio_cache/idle.m4a"), 4096);
    ASSERT_FALSE(saver.isEnabled());

    sweepNow();

    EXPECT_TRUE(QFile::exists(audio));
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_EQ(sweepReports(), QStringList { reportOf(clock.now(), 0, 0, "off") });
    EXPECT_EQ(preferences.getString(StorageSaverService::lastSweptKey), time::formatIso(clock.now()));
}

// The count is of lectures and the bytes are of files: "idle" has two files, 3000 + 500, which
// gives one lecture and 3500 bytes. At 59 days "recent" is still inside the limit.
TEST_F(StorageSaverServiceTest, SwitchedOnASweepFreesTheAudioOfLecturesNotPlayedForSixtyDays)
{
    saver.setEnabled(true);
    givenLecture(QStringLiteral("idle"), clock.now() - days(61));
    const QString idleAudio = givenFile(QStringLiteral("audio_cache/idle.m4a"), 3000);
    givenFile(QStringLiteral("audio_cache/idle.mp3"), 500);
    givenLecture(QStringLiteral("recent"), clock.now() - days(59));
    const QString recentAudio = givenFile(QStringLiteral("audio_cache/recent.m4a"), 700);
    givenLecture(QStringLiteral("never-played"), std::nullopt);
    const QString unplayedAudio = givenFile(QStringLiteral("audio_cache/never-played.m4a"), 800);
    givenLecture(QStringLiteral("results-only"), clock.now() - days(61));
    const QString resultAudio = givenFile(QStringLiteral("results/results-only/audio.m4a"), 900);
    // Needs no file, because the callback throws for this id before it looks at the disk. The
    // report expected below shows that one failed deletion does not end the sweep.
    givenLecture(QStringLiteral("unremovable"), clock.now() - days(100));

    sweepNow();

    EXPECT_FALSE(QFile::exists(idleAudio));
    EXPECT_TRUE(QFile::exists(recentAudio));
    EXPECT_TRUE(QFile::exists(unplayedAudio));
    EXPECT_TRUE(QFile::exists(resultAudio));
    // Sorted because the order in which the saver asks for lectures is not part of what is tested.
    asked.sort();
    EXPECT_EQ(
        asked, (QStringList { QStringLiteral("idle"), QStringLiteral("results-only"), QStringLiteral("unremovable") }))
        << "a lecture never played on this device is never freed";
    EXPECT_EQ(sweepReports(), QStringList { reportOf(clock.now(), 1, 3500, "on") })
        << "audio only under its results frees nothing and is not counted";
}

TEST_F(StorageSaverServiceTest, OverlappingSweepsRunOnce)
{
    saver.setEnabled(true);
    givenLecture(QStringLiteral("idle"), clock.now() - days(61));
    givenFile(QStringLiteral("audio_cache/idle.m4a"), 3000);

    // Both sweeps are started before either is awaited, so a single request and a single report
    // mean that the second did no work of its own, while both futures still complete.
    async::Future<void> first = async::toFuture(saver.sweep());
    async::Future<void> second = async::toFuture(saver.sweep());
    // The futures are passed as parameters, which are copied into the coroutine's frame; captures
    // would live in the lambda object instead.
    await([](async::Future<void> a, async::Future<void> b) -> QCoro::Task<void> {
        co_await a;
        co_await b;
    }(first, second));

    EXPECT_EQ(asked, QStringList { QStringLiteral("idle") });
    EXPECT_EQ(sweepReports(), QStringList { reportOf(clock.now(), 1, 3000, "on") });
}

TEST_F(StorageSaverServiceTest, AFailedReportStillCountsAsASweep)
{
    // The backend records a refused request as well, which is why one report is counted below
    // although none was accepted.
    backend.setFaults(
        fakebackend::FaultScenario().always("POST", saverRoute, fakebackend::Fault::withStatus(400, "INVALID_BODY")));
    QStringList lines;
    // The sink refers to the local list, so it is taken off before the first ASSERT can leave the
    // test.
    log::setSink([&](const QString &line) { lines << line; });

    sweepNow();
    clock.advance(minutes(1));
    sweepNow();
    log::setSink({});

    EXPECT_EQ(sweepReports().size(), 1) << "not retried, and the next sweep waits six hours";
    // The log says why, as far as a line may: the failure's kind and status, never only its type.
    ASSERT_EQ(lines.size(), 1) << lines.join(u'\n').toStdString();
    EXPECT_TRUE(lines[0].startsWith(u"[StorageSaver] 정리 보고 실패(무시): ")) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].contains(u"400")) << lines[0].toStdString();
    EXPECT_FALSE(lines[0].contains(u"tavoni::")) << lines[0].toStdString();
}

// A failed write surfaces as an exception instead of being swallowed, and the same call works once
// the store accepts writes again.
TEST_F(StorageSaverServiceTest, ASwitchTheStoreCannotKeepIsReportedToTheCaller)
{
    preferences.setWritesFail(true);
    EXPECT_THROW(saver.setEnabled(true), PreferenceWriteError);

    preferences.setWritesFail(false);
    EXPECT_NO_THROW(saver.setEnabled(true));
    EXPECT_TRUE(saver.isEnabled());
}

} // namespace
} // namespace tavoni

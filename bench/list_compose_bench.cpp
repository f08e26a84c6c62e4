// The dashboard's list work after a burst of local changes, over 10,000 cached lectures and 200 upload jobs: the
// compose of the cards (the job merge and the pending recordings included), then the filter and sort of the chosen
// view. One frame (16 ms) is the aim for the whole of it. Each cut is run many times and its median printed; the
// last line is the whole work for the dashboard's default view (every lecture, no search, newest first).

#include "app/providers/lecture_list_compose.h"
#include "app/providers/lecture_list_filter.h"
#include "app/providers/lecture_sort.h"
#include "bench/median_ms.h"
#include "platform/memory/heap_retention.h"

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

using namespace tavoni;

namespace {

constexpr int kLectures = 10000;
constexpr int kJobs = 200;
constexpr int kRecordings = 20;
constexpr int kRuns = 41;

const time::Instant start = time::Instant::fromSeconds(1700000000);

QString taskId(int i)
{
    return QStringLiteral("6f1c2a90-0000-4000-8000-%1").arg(i, 12, 10, QLatin1Char('0'));
}

/// Cards as the cache holds them: a mix of statuses, folders, gists, openings and processing attempts.
QList<Lecture> cachedLectures()
{
    const char *statuses[] = { "completed", "completed", "completed", "processing", "failed", "queued" };
    QList<Lecture> cards;
    cards.reserve(kLectures);
    for (int i = 0; i < kLectures; ++i) {
        Lecture card;
        card.id = taskId(i);
        card.title = QStringLiteral("세포 생물학 %1강: 막 수송과 신호 전달").arg(i);
        card.status = QString::fromLatin1(statuses[i % 6]);
        card.createdAt = start + std::chrono::seconds(i * 60);
        card.folderId = i % 3 == 0 ? std::optional(QStringLiteral("folder-%1").arg(i % 7)) : std::nullopt;
        card.listGist = QStringLiteral("막 단백질이 물질을 옮기는 방식과 세포가 신호를 받아들이는 과정");
        if (i % 2)
            card.lastAccessedAt = card.createdAt + std::chrono::hours(i % 48);
        card.processingAttemptId = QStringLiteral("attempt-%1").arg(i);
        card.durationSeconds = 3000 + i % 600;
        cards.append(card);
    }
    return cards;
}

/// Jobs of every kind the merge tells apart: handed off and listed, handed off and not yet listed, uploading against
/// a server card of the same attempt, waiting, preparing, completing and PDFs.
QList<MediaUploadJobEntity> uploadJobs()
{
    QList<MediaUploadJobEntity> jobs;
    for (int i = 0; i < kJobs; ++i) {
        MediaUploadJobEntity job;
        job.mediaJobId = QStringLiteral("job-%1").arg(i);
        job.actionRequiredReason = QStringLiteral("none");
        job.createdAt = start + std::chrono::seconds(kLectures * 60 + i);
        job.deletionState = QStringLiteral("none");
        job.localPath
            = i % 10 == 0 ? QStringLiteral("/media/교재-%1.PDF").arg(i) : QStringLiteral("/media/강의-%1.m4a").arg(i);
        job.localState = QStringLiteral("ready");
        job.originalDurability = QStringLiteral("durable");
        job.serverState = QStringLiteral("none");
        job.sourceKind = i % 4 == 0 ? QStringLiteral("appRecording") : QStringLiteral("pickedFile");
        job.title = QStringLiteral("새 강의 %1").arg(i);
        job.totalChunks = 12;
        job.uploadedChunks = i % 12;
        switch (i % 5) {
        case 0: // handed off, the server lists it
            job.uploadState = QStringLiteral("completed");
            job.serverTaskId = taskId(i * 37 % kLectures);
            break;
        case 1: // handed off, not listed yet
            job.uploadState = QStringLiteral("completed");
            job.serverTaskId = QStringLiteral("unlisted-%1").arg(i);
            break;
        case 2: // uploading against a server card of the same attempt
            job.uploadState = QStringLiteral("uploading");
            job.processingAttemptId = QStringLiteral("attempt-%1").arg(i * 41 % kLectures);
            break;
        case 3:
            job.uploadState = i % 2 ? QStringLiteral("waiting") : QStringLiteral("preparing");
            job.totalChunks = 0;
            break;
        default: // completing
            job.uploadState = QStringLiteral("finalizing");
            job.processingAttemptId = QStringLiteral("own-attempt-%1").arg(i);
            job.presentationAttemptId = job.processingAttemptId;
            job.completionStarted = true;
            job.completionServerFailures = i % 3;
            break;
        }
        jobs.append(job);
    }
    return jobs;
}

QList<PendingRecordingEntity> pendingRecordings()
{
    QList<PendingRecordingEntity> recordings;
    for (int i = 0; i < kRecordings; ++i) {
        PendingRecordingEntity recording;
        // Every other one is already a job and must not show twice.
        recording.localId = i % 2 ? QStringLiteral("job-%1").arg(i) : QStringLiteral("recording-%1").arg(i);
        recording.filePath = QStringLiteral("/recordings/%1.m4a").arg(recording.localId);
        recording.createdAt = start + std::chrono::seconds(i);
        recording.startedAt = recording.createdAt;
        recording.durationSeconds = 1800;
        recording.source = QStringLiteral("recovered");
        recordings.append(recording);
    }
    return recordings;
}

/// The median of `kRuns` runs of `work`, in milliseconds.
double medianMs(const std::function<std::size_t()> &work)
{
    return bench::medianMs(
        kRuns, [] {}, work);
}

} // namespace

int main(int argc, char **argv)
{
    // As the app runs: the list's blocks are kept for reuse between rebuilds.
    memory::retainFreedHeap();
    QCoreApplication application(argc, argv);
    const QList<Lecture> cached = cachedLectures();
    const QList<MediaUploadJobEntity> jobs = uploadJobs();
    const QList<PendingRecordingEntity> recordings = pendingRecordings();
    const QList<Lecture> cards = composeCards(cached, jobs, recordings);
    std::printf("%lld cached lectures, %lld upload jobs, %lld pending recordings: %lld cards; median of %d runs\n",
        qlonglong(cached.size()), qlonglong(jobs.size()), qlonglong(recordings.size()), qlonglong(cards.size()), kRuns);

    std::printf("compose alone: %.2f ms\n",
        medianMs([&] { return std::size_t(composeCards(cached, jobs, recordings).size()); }));
    const struct
    {
        const char *name;
        QString view;
        QString search;
        LectureSort sort;
    } views[] = {
        { "all, newest", SidebarView::all, QString(), LectureSort::newest },
        { "all, by title", SidebarView::all, QString(), LectureSort::title },
        { "all, last opened", SidebarView::all, QString(), LectureSort::lastOpened },
        { "one folder, oldest", QStringLiteral("folder-3"), QString(), LectureSort::oldest },
        { "search \"신호 전달\", newest", SidebarView::all, QStringLiteral("신호 전달"), LectureSort::newest },
    };
    for (const auto &v : views) {
        std::printf("filter and sort (%s): %.2f ms\n", v.name,
            medianMs([&] { return std::size_t(filterLectures(cards, v.view, false, v.search, v.sort).size()); }));
    }
    std::printf("compose: %.2f ms\n", medianMs([&] {
        const QList<Lecture> composed = composeCards(cached, jobs, recordings);
        return std::size_t(filterLectures(composed, SidebarView::all, false, QString(), LectureSort::newest).size());
    }));
    return 0;
}

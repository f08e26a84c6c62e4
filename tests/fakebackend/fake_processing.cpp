/*
 * Works out what becomes of a lecture from the time passed since its run began, with nothing
 * running in the background. `uploaded` and `queued` start a run in `jobs`, and each later
 * `advance` lays the state for the current moment onto the task through `show`. The first
 * `advance` after the time is up also builds the end in `outcomeOf`, which is kept so that later
 * reads repeat nothing. One mutex guards the runs, and the constructor gives the same state to the
 * library and the upload routes.
 */
#include "tests/fakebackend/fake_processing.h"

#include "tests/fakebackend/processed_lecture.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QPdfDocument>

#include <map>
#include <mutex>

namespace tavoni::fakebackend {

namespace {

using std::chrono::milliseconds;

constexpr int steps = 10;

/// What a lecture ends as, worked out once when its time is up and laid onto the lecture from then on.
struct Outcome
{
    std::string status;
    std::optional<FakeResult> result;
    std::optional<std::string> failureMessage;
    std::optional<std::string> failureAction;
    std::optional<std::string> listGist;
    std::optional<std::string> audioPath;
    std::string audioExt;
    std::optional<int> pageCount;
};

/// One lecture on the schedule.
struct Job
{
    /// On the schedule's clock.
    milliseconds start { 0 };
    /// The wall clock at `start`, from which the stamps are told.
    qint64 startWallMs = 0;
    /// The lecture's epoch before this run, so a retry keeps rising above the failed run.
    int baseEpoch = 0;
    // Has an empty path for a lecture without an upload; kept over a retry.
    FakeUploadedFile file;
    // Empty until a read finds the time up; `begin` empties it again for a retry.
    std::optional<Outcome> outcome;
};

std::string stampOf(qint64 wallMs)
{
    // UTC with milliseconds keeps the text one width, so a later stamp also compares greater as a
    // string.
    return QDateTime::fromMSecsSinceEpoch(wallMs, Qt::UTC).toString(Qt::ISODateWithMs).toStdString();
}

Outcome failed(const char *message)
{
    Outcome outcome;
    outcome.status = "failed";
    outcome.failureMessage = message;
    outcome.failureAction = "reupload";
    return outcome;
}

/// The PDF's page count, 0 when it cannot be read.
int pagesOf(const std::string &path)
{
    QPdfDocument document;
    if (document.load(QString::fromStdString(path)) != QPdfDocument::Error::None)
        return 0;
    return document.pageCount();
}

} // namespace

struct FakeProcessing::State : FakeTaskSchedule
{
    State(FakeBookRoutes &bookRoutes, FakeAudioFiles &audioFiles, FakeProcessingOptions processing)
        : books(bookRoutes)
        , audio(audioFiles)
        , options(std::move(processing))
    {
    }

    // Held by reference, so both must outlive this state.
    FakeBookRoutes &books;
    FakeAudioFiles &audio;
    const FakeProcessingOptions options;
    std::mutex mutex;
    std::map<std::string, Job> jobs; // lecture id → its run

    milliseconds now() const
    {
        if (options.clock)
            return options.clock();
        return std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now().time_since_epoch());
    }

    // Counts from the wall time at the start, so a given step has the same stamp whichever read
    // works it out.
    std::string stampAt(const Job &job, milliseconds at) const
    {
        return stampOf(job.startWallMs + (at - job.start).count());
    }

    /// Puts `task` at the head of a new run and shows it queued.
    void begin(FakeTask &task, FakeUploadedFile file)
    {
        std::lock_guard lock(mutex);
        Job &job = jobs[task.id];
        job.start = now();
        job.startWallMs = QDateTime::currentMSecsSinceEpoch();
        // A first run from epoch 0 shows 1 while queued and ends at 12; a retry from 12 starts at
        // 13.
        job.baseEpoch = task.progressEpoch;
        // A retry passes no file, and the earlier upload must then stay for `outcomeOf` to read
        // again.
        if (!file.path.empty() || job.file.path.empty())
            job.file = std::move(file);
        job.outcome.reset();
        show(task, job, job.start);
    }

    void uploaded(FakeTask &task, const FakeUploadedFile &file) override { begin(task, file); }

    /// A retried upload goes through again from the file it was made of.
    void queued(FakeTask &task) override { begin(task, {}); }

    void advance(FakeTask &task) override
    {
        // Held through `show`, and so through `outcomeOf` and `onProcessed`; calling back into
        // this schedule from there would lock the mutex twice.
        std::lock_guard lock(mutex);
        const auto found = jobs.find(task.id);
        if (found == jobs.end())
            return;
        // Dropping the run leaves the cancellation standing; `show` would write its own status
        // over it.
        if (task.status == "canceled") {
            jobs.erase(found);
            return;
        }
        show(task, found->second, now());
    }

    /// Lays onto `task` what the schedule says of it at `at`.
    void show(FakeTask &task, Job &job, milliseconds at)
    {
        const milliseconds elapsed = at - job.start;
        // With a duration of 10 s this is 2 s, which leaves 8 s of work in steps of 800 ms.
        const milliseconds queuedFor = options.duration / 5;
        const milliseconds working = options.duration - queuedFor;
        if (elapsed < queuedFor) {
            task.status = "queued";
            task.progress = 0;
            task.progressEpoch = job.baseEpoch + 1;
            task.lastProgressAt = stampAt(job, job.start);
            return;
        }
        if (elapsed < options.duration) {
            // Multiplied before dividing, so whole milliseconds give whole steps: at 2800 ms, 800
            // * 10 / 8000 is step 1. The step stays below 10 because `elapsed` is below the
            // duration.
            const int step = int((elapsed - queuedFor) * steps / working);
            task.status = "processing";
            task.progress = step / double(steps);
            task.progressEpoch = job.baseEpoch + 2 + step;
            // Tells when the step began, not when it was read, so reads within one step agree.
            task.lastProgressAt = stampAt(job, job.start + queuedFor + working * step / steps);
            return;
        }
        // The scheduled end, even when the first read comes much later.
        const std::string endedAt = stampAt(job, job.start + options.duration);
        const bool first = !job.outcome;
        if (first)
            job.outcome = outcomeOf(task, job, endedAt);
        // Laid on again only when something put the lecture back, never over the user's edits since.
        if (!first && task.status == job.outcome->status)
            return;
        const Outcome &outcome = *job.outcome;
        task.status = outcome.status;
        task.progress = outcome.status == "completed" ? 1 : 0;
        task.progressEpoch = job.baseEpoch + 2 + steps;
        task.lastProgressAt = endedAt;
        task.updatedAt = endedAt;
        // Written for a completed end too, where both are empty, so a retry that succeeds clears
        // the old failure.
        task.failureMessage = outcome.failureMessage;
        task.failureAction = outcome.failureAction;
        if (outcome.status == "completed") {
            task.completedAt = endedAt;
            task.listGist = outcome.listGist;
            if (outcome.result)
                task.result = outcome.result;
            if (outcome.audioPath) {
                task.audioPath = outcome.audioPath;
                task.audioExt = outcome.audioExt;
            }
            if (outcome.pageCount) {
                task.pageCount = outcome.pageCount;
                task.chaptersUpdatedAt = endedAt;
            }
        }
        if (first && options.onProcessed)
            options.onProcessed(task);
    }

    // Adds the book or the audio file as it goes, so `show` calls it once a run and keeps what it
    // returns.
    Outcome outcomeOf(const FakeTask &task, const Job &job, const std::string &endedAt)
    {
        Outcome outcome;
        outcome.status = "completed";
        outcome.listGist = processedGist();
        if (task.sourceType == "pdf") {
            // Without a file the task's own count stands in; a count of 0 or none ends as a
            // failure.
            const int pages = job.file.path.empty() ? task.pageCount.value_or(0) : pagesOf(job.file.path);
            if (pages < 1)
                return failed("문서를 읽을 수 없는 파일이에요.");
            books.addBook(task.id, processedBook(pages, job.file.path, endedAt));
            outcome.pageCount = pages;
            return outcome;
        }
        if (job.file.path.empty()) {
            outcome.result = processedResult(task.durationSeconds > 0 ? task.durationSeconds : 60, endedAt);
            return outcome;
        }
        if (!job.file.measuredSeconds)
            return failed("음성을 읽을 수 없는 파일이에요.");
        QFile file(QString::fromStdString(job.file.path));
        if (!file.open(QIODevice::ReadOnly))
            return failed("음성을 읽을 수 없는 파일이에요.");
        const QString suffix = QFileInfo(QString::fromStdString(task.filename)).suffix().toLower();
        // Lower-cased from the uploaded name, so "Talk.AAC" gives "aac".
        outcome.audioExt = suffix.isEmpty() ? "m4a" : suffix.toStdString();
        outcome.audioPath = audio.add("upload-" + task.id + "." + outcome.audioExt, file.readAll().toStdString(),
            job.file.contentType.empty() ? "audio/mp4" : job.file.contentType);
        outcome.result = processedResult(*job.file.measuredSeconds, endedAt);
        return outcome;
    }
};

FakeProcessing::FakeProcessing(FakeLibraryRoutes &library, FakeUploadRoutes &uploads, FakeBookRoutes &books,
    FakeAudioFiles &audio, FakeProcessingOptions options)
    : m_state(std::make_shared<State>(books, audio, std::move(options)))
{
    // Neither route gets a schedule here, so nothing moves a lecture on.
    if (m_state->options.duration <= milliseconds(0))
        return;
    library.setSchedule(m_state);
    uploads.setSchedule(m_state);
}

FakeProcessing::~FakeProcessing() = default;

} // namespace tavoni::fakebackend

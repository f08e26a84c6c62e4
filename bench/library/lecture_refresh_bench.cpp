// One refresh of the lecture list with 10,000 tasks against 10,000 stored rows of the same ids, in two cuts:
// the whole refresh as the app runs it (request to the fake backend on 127.0.0.1, JSON, parse, merge, one write
// transaction), and the part after the read alone (merge, one write transaction) from lectures already read. The
// read alone (request, JSON, parse) is timed as well, so the three figures add up.

#include "app/core/list_parse_ledger.h"
#include "app/data/local_database.h"
#include "app/services/api/api_client.h"
#include "app/services/api/api_service.h"
#include "app/services/library/lecture_merge.h"
#include "app/services/library/lecture_refresh_write.h"
#include "app/services/library/lecture_repository.h"
#include "app/shell/force_update_gate.h"
#include "platform/time/iso8601.h"
#include "tests/doubles/memory_preferences.h"
#include "tests/fakebackend/fake_backend.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <memory>

using namespace tavoni;

namespace {

constexpr int kTasks = 10000;

/// A list as the server sends it: a mix of statuses, folders, list fields and stamps, about 600 bytes a task.
std::string taskListBody()
{
    const time::Instant start = time::Instant::fromSeconds(1700000000);
    const char *statuses[] = { "completed", "completed", "completed", "processing", "failed", "queued" };
    QJsonArray tasks;
    for (int i = 0; i < kTasks; ++i) {
        const time::Instant at = start + std::chrono::seconds(i * 60);
        QJsonObject task { { "id", QStringLiteral("6f1c2a90-0000-4000-8000-%1").arg(i, 12, 10, QLatin1Char('0')) },
            { "lecture_title", QStringLiteral("세포 생물학 %1강: 막 수송과 신호 전달").arg(i) },
            { "filename", QStringLiteral("lecture-%1.m4a").arg(i) }, { "status", statuses[i % 6] },
            { "progress", i % 6 == 3 ? 0.5 : 1.0 },
            { "folder_id", i % 3 == 0 ? QJsonValue(QStringLiteral("folder-%1").arg(i % 7)) : QJsonValue() },
            { "created_at", time::formatIso(at) }, { "updated_at", time::formatIso(at) },
            { "file_duration_seconds", 3000 + i % 600 }, { "source_type", "upload" }, { "source_url", QJsonValue() },
            { "processing_completed_at", time::formatIso(at) }, { "failure_message", QJsonValue() },
            { "list_gist", QStringLiteral("막 단백질이 물질을 옮기는 방식과 세포가 신호를 받아들이는 과정") },
            { "opened_at", i % 2 ? QJsonValue(time::formatIso(at)) : QJsonValue() }, { "is_recording", false },
            { "progress_epoch", 1 }, { "last_progress_at", time::formatIso(at) },
            { "notes_updated_at", time::formatIso(at) } };
        tasks.append(task);
    }
    return QJsonDocument(QJsonObject { { "tasks", tasks } }).toJson(QJsonDocument::Compact).toStdString();
}

template<typename T> T wait(QCoro::Task<T> task)
{
    return QCoro::waitFor(std::move(task));
}

QCoro::Task<QList<Lecture>> settled(async::Future<QList<Lecture>> refresh)
{
    co_return co_await refresh;
}

struct World
{
    World()
    {
        qputenv("TAVONI_DATA_DIR", dir.path().toUtf8());
        wait(LocalDatabase::initialize(preferences));
        backend.on("GET", "/api/v1/tasks", fakebackend::Reply::json(200, taskListBody()));
        backend.start();
        api = std::make_unique<ApiService>(
            ApiClient::make({ QUrl(QString::fromStdString(backend.baseUrl())), gate, clientSlot }));
        repository = std::make_unique<LectureRepository>(*api, ledger);
        // The first refresh stores the 10,000 rows every timed one merges into.
        wait(settled(repository->refreshFromServer()));
        lectures = wait(api->getTasks(ledger)).items;
    }

    QTemporaryDir dir;
    prefs::MemoryPreferences preferences;
    fakebackend::FakeBackend backend;
    ForceUpdateGate gate { nullptr };
    auth::AuthClientSlot clientSlot;
    std::unique_ptr<ApiService> api;
    ListParseLedger ledger;
    std::unique_ptr<LectureRepository> repository;
    QList<Lecture> lectures;
};

World *world = nullptr;

void wholeRefresh(benchmark::State &state)
{
    for (auto _ : state) {
        const QList<Lecture> listed = wait(settled(world->repository->refreshFromServer()));
        benchmark::DoNotOptimize(listed.size());
    }
    state.counters["tasks"] = kTasks;
}

void readAlone(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(wait(world->api->getTasks(world->ledger)).items.size());
}

void mergeWrite(benchmark::State &state)
{
    for (auto _ : state) {
        QStringList ids;
        for (const Lecture &lecture : world->lectures)
            ids << lecture.id;
        LectureRefreshBatch batch { world->lectures, mergeWithLocal(world->lectures, storedLecturesByServerId(ids)), {},
            {} };
        const auto written = LocalDatabase::instance().writeTxn(
            [&](db::WriteTxn &txn) { return writeRefreshBatch(txn, batch, [] { return true; }); });
        benchmark::DoNotOptimize(written.size());
    }
    state.counters["tasks"] = kTasks;
}

BENCHMARK(wholeRefresh)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(readAlone)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(mergeWrite)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    World setUp;
    world = &setUp;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    world = nullptr;
    LocalDatabase::close();
    return 0;
}

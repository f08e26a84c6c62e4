// Sending a 500 MB file to the fake backend on 127.0.0.1, signed in as its demo user: the app's whole transfer
// (whole-file hash, intake, session status, 96 chunks of at most 5 MiB each read, hashed and sent, the finalisation
// wait), and before it curl sending the same chunk PUTs with the same headers, all in one process (one "next" per
// chunk, so it keeps its connection as we do) to a session opened for it through the app's intake. A header name
// only one side sent is printed. curl gets its chunks as ready files and their hashes computed beforehand, so its
// figure is the wire alone; ours is printed twice, as the whole transfer and as the chunk part alone (from the
// session's opening to the last chunk's answer), which is the like-for-like one and the one of the last line.
// Also our file hashing against `openssl dgst -sha256` on the same file (both read it from the page cache).
// Peak memory is how far the process's resident high-water mark rose during a run. The fake server lives in this
// process, so its own share is the same figure taken while curl sends, which runs first, with the server cold.
// Throughput is MB/s (10^6 bytes) of wall time; ratios are ours / reference, higher is better for us.

#include "app/services/api/api_client.h"
#include "app/services/api/api_service.h"
#include "app/services/upload/audio_asset_store.h"
#include "app/services/upload/upload_account_scope.h"
#include "app/services/upload/upload_folders.h"
#include "app/services/upload/upload_transfer.h"
#include "app/shell/force_update_gate.h"
#include "platform/auth/hosted_auth_client.h"
#include "platform/crypto/sha256_file.h"
#include "platform/http/client.h"
#include "platform/ids/random_source.h"
#include "platform/time/clock.h"
#include "tests/doubles/memory_auth_storage.h"
#include "tests/fakebackend/fake_auth_service.h"
#include "tests/fakebackend/fake_backend.h"
#include "tests/fakebackend/fake_library_routes.h"
#include "tests/fakebackend/fake_upload_routes.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QTemporaryDir>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <set>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char **environ;

using namespace tavoni;

namespace {

constexpr qint64 kFileBytes = 500'000'000;
constexpr qint64 kChunkBytes = qint64(fakebackend::FakeUploadRoutes::chunkSize);
constexpr qint64 kChunks = (kFileBytes + kChunkBytes - 1) / kChunkBytes;
static_assert(kChunks == 96);

double wallNow()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

/// A line "Name:   1234 kB" of /proc/self/status, in bytes; -1 when missing.
qint64 statusBytes(const char *name)
{
    std::ifstream status("/proc/self/status");
    const std::string prefix = std::string(name) + ':';
    for (std::string line; std::getline(status, line);) {
        if (line.rfind(prefix, 0) == 0)
            return std::stoll(line.substr(prefix.size())) * 1024;
    }
    return -1;
}

/// Measures how far the resident high-water mark rises from now on. The mark is lowered to the present size first,
/// so memory the set-up touched and gave back does not hide the run's peak.
class PeakGrowth
{
public:
    PeakGrowth()
    {
        std::ofstream("/proc/self/clear_refs") << "5";
        m_base = statusBytes("VmRSS");
    }
    double megabytes() const { return double(statusBytes("VmHWM") - m_base) / 1e6; }

private:
    qint64 m_base = 0;
};

/// Runs a command with its output written to `output`; the wall seconds it took, or a negative figure when it failed.
double run(const std::vector<std::string> &arguments, const std::string &output)
{
    std::vector<char *> argv;
    for (const std::string &argument : arguments)
        argv.push_back(const_cast<char *>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const double start = wallNow();
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return -1.0;
    int status = 0;
    waitpid(pid, &status, 0);
    const double seconds = wallNow() - start;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seconds : -1.0;
}

std::string readAll(const std::string &path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

/// The file, and each chunk once more as a file of its own (what curl sends), with the chunks' hashes. The bytes
/// come from a cheap generator that never repeats within the file.
struct Generated
{
    QString path;
    std::vector<std::string> chunkPaths;
    std::vector<QString> chunkHashes;
};

Generated generate(const QTemporaryDir &dir)
{
    Generated made { dir.filePath(QStringLiteral("lecture.m4a")), {}, {} };
    std::ofstream whole(made.path.toStdString(), std::ios::binary);
    std::uint64_t state = 0x9e3779b97f4a7c15ull;
    QByteArray chunk;
    for (qint64 i = 0; i < kChunks; ++i) {
        chunk.resize(std::min(kChunkBytes, kFileBytes - i * kChunkBytes));
        for (qsizetype at = 0; at + 8 <= chunk.size(); at += 8) {
            state ^= state << 13;
            state ^= state >> 7;
            state ^= state << 17;
            std::memcpy(chunk.data() + at, &state, 8);
        }
        whole.write(chunk.constData(), chunk.size());
        const std::string chunkPath = dir.filePath(QStringLiteral("chunk-%1").arg(i)).toStdString();
        std::ofstream(chunkPath, std::ios::binary).write(chunk.constData(), chunk.size());
        made.chunkPaths.push_back(chunkPath);
        made.chunkHashes.push_back(crypto::sha256Hex(chunk));
    }
    return made;
}

/// The demo user signed in against the fake, and the app's backend service and transfer over it.
struct World
{
    World()
    {
        backend.start();
        uploads.setScenario({ .finalizingPolls = 0 });
        auth::HostedAuthOptions options;
        options.authUrl = QUrl(QString::fromStdString(service.baseUrl()));
        options.sessionStorage = std::make_shared<auth::MemorySessionStorage>();
        options.verifierStorage = std::make_shared<auth::MemoryVerifierStorage>();
        options.autoRefresh = false;
        hosted = std::make_unique<auth::HostedAuthClient>(std::move(options));
        QCoro::waitFor(hosted->initialize());
        const fakebackend::FakeAuthUser demo = service.demoUser();
        QCoro::waitFor(
            hosted->signInWithPassword(QString::fromStdString(demo.email), QString::fromStdString(demo.password)));
        clientSlot.set(hosted.get());
        api = std::make_unique<ApiService>(
            ApiClient::make({ QUrl(QString::fromStdString(backend.baseUrl())), gate, clientSlot }));
        scope.activate(QString::fromStdString(user));
        transfer = std::make_unique<UploadService>(*api, scope, folders, nullptr, UploadService::DurationProbe());
    }

    ~World()
    {
        transfer.reset();
        api.reset();
        clientSlot.set(nullptr);
        // Idle connections to this server would keep its stop waiting for them.
        http::threadNetworkManager().clearConnectionCache();
        backend.stop();
    }

    fakebackend::FakeBackend backend;
    fakebackend::FakeAuthService service { backend };
    fakebackend::FakeLibraryRoutes library { backend, service };
    fakebackend::FakeUploadRoutes uploads { backend, service, library };
    const std::string user = service.demoUser().id;
    std::unique_ptr<auth::HostedAuthClient> hosted;
    ForceUpdateGate gate { nullptr };
    auth::AuthClientSlot clientSlot;
    std::unique_ptr<ApiService> api;
    UploadAccountScope scope;
    QTemporaryDir documents;
    time::SystemClock clock;
    ids::SystemRandomSource random;
    AudioAssetStore assets { clock, random, documents.path() };
    UploadFolders folders { assets };
    std::unique_ptr<UploadService> transfer;
};

/// The chunk PUTs the fake received so far, in order.
std::vector<fakebackend::RecordedRequest> chunkPuts(const fakebackend::FakeBackend &backend)
{
    std::vector<fakebackend::RecordedRequest> puts;
    for (const fakebackend::RecordedRequest &recorded : backend.requests()) {
        if (recorded.method == "PUT" && recorded.path.rfind("/api/v1/upload/", 0) == 0)
            puts.push_back(recorded);
    }
    return puts;
}

std::string lowered(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

/// The header names only one of two requests carried, as "name (ours)" or "name (curl)"; empty when they carried
/// the same.
std::string headerNamesDiffering(const fakebackend::RecordedRequest &ours, const fakebackend::RecordedRequest &curls)
{
    const auto names = [](const fakebackend::RecordedRequest &request) {
        std::set<std::string> found;
        for (const auto &[name, value] : request.headers)
            found.insert(lowered(name));
        return found;
    };
    const std::set<std::string> ourNames = names(ours);
    const std::set<std::string> curlNames = names(curls);
    std::string differing;
    for (const std::string &name : ourNames) {
        if (!curlNames.count(name))
            differing += name + " (ours) ";
    }
    for (const std::string &name : curlNames) {
        if (!ourNames.count(name))
            differing += name + " (curl) ";
    }
    return differing;
}

/// The headers an upload request of ours carried, but for those that differ per request or that curl makes itself.
std::vector<std::string> sharedChunkHeaders(const fakebackend::RecordedRequest &put)
{
    const auto isOwnOrServers = [](const std::string &header) {
        const std::string name = lowered(header);
        return name == "host" || name == "content-type" || name == "content-length" || name == "x-request-id"
            || name == "x-chunk-sha256" || name == "remote_addr" || name == "remote_port" || name == "local_addr"
            || name == "local_port";
    };
    std::vector<std::string> headers;
    for (const auto &[name, value] : put.headers) {
        if (!isOwnOrServers(name))
            headers.push_back(name + ": " + value);
    }
    return headers;
}

/// `text` as a quoted value of a curl configuration.
std::string quoted(const std::string &text)
{
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + '"';
}

/// A curl configuration that sends every chunk as its own transfer, in order, printing each answer's status and
/// the seconds it took.
std::string curlConfig(
    const std::string &chunkUrl, qint64 generation, const std::vector<std::string> &headers, const Generated &file)
{
    std::string config;
    for (qint64 i = 0; i < kChunks; ++i) {
        if (i > 0)
            config += "next\n";
        config += "url = "
            + quoted(chunkUrl + "/" + std::to_string(i) + "?session_generation=" + std::to_string(generation)) + "\n";
        config += "upload-file = " + quoted(file.chunkPaths[std::size_t(i)]) + "\n";
        config += "output = \"/dev/null\"\nsilent\nshow-error\nwrite-out = \"%{http_code} %{time_total}\\n\"\n";
        // curl would wait for a go-ahead before each body, which our client never asks for, and it adds an
        // "Accept" of its own that ours does not send.
        config += "header = \"Expect:\"\nheader = \"Accept:\"\n";
        for (const std::string &header : headers)
            config += "header = " + quoted(header) + "\n";
        char requestId[13];
        std::snprintf(requestId, sizeof requestId, "%012llx", 0xbe0000000000ull + (unsigned long long)i);
        config += "header = \"X-Request-ID: " + std::string(requestId) + "\"\n";
        config += "header = \"X-Chunk-SHA256: " + file.chunkHashes[std::size_t(i)].toStdString() + "\"\n";
    }
    return config;
}

void printTransfer(const char *what, double seconds, double peakMegabytes)
{
    std::printf("%s: %.2f s, %.1f MB/s, peak memory growth %.1f MB\n", what, seconds,
        double(kFileBytes) / 1e6 / seconds, peakMegabytes);
}

/// The median and the slowest of per-chunk seconds, in milliseconds.
void printChunkTimes(const char *what, std::vector<double> seconds)
{
    if (seconds.empty())
        return;
    std::sort(seconds.begin(), seconds.end());
    std::printf("%s: median %.1f ms, slowest %.1f ms\n", what, seconds[seconds.size() / 2] * 1e3, seconds.back() * 1e3);
}

int benchmark()
{
    QTemporaryDir dir;
    if (!dir.isValid()) {
        std::printf("no temporary folder\n");
        return 1;
    }
    const Generated file = generate(dir);
    std::printf("file: %lld bytes, %lld chunks of at most %lld bytes\n", (long long)kFileBytes, (long long)kChunks,
        (long long)kChunkBytes);

    // Hashing: ours, then openssl on the same file.
    const double hashStart = wallNow();
    const QString ourHash = QCoro::waitFor(crypto::sha256HexOfFile(file.path));
    const double ourHashSeconds = wallNow() - hashStart;
    const std::string digestOutput = dir.filePath(QStringLiteral("digest.txt")).toStdString();
    const double opensslSeconds = run({ "openssl", "dgst", "-sha256", file.path.toStdString() }, digestOutput);
    const std::string digest = readAll(digestOutput);
    if (opensslSeconds < 0 || digest.find(ourHash.toStdString()) == std::string::npos) {
        std::printf("openssl dgst failed or found another hash: %s", digest.c_str());
        return 1;
    }
    const double ourHashRate = double(kFileBytes) / 1e6 / ourHashSeconds;
    const double opensslRate = double(kFileBytes) / 1e6 / opensslSeconds;
    std::printf("hash, ours (sha256HexOfFile): %.2f s, %.1f MB/s\n", ourHashSeconds, ourHashRate);
    std::printf("hash, openssl dgst -sha256: %.2f s, %.1f MB/s\n", opensslSeconds, opensslRate);

    World world;

    // curl first, while the in-process fake server is still cold, so its figure shows the server's own memory.
    // The session comes from the app's intake, whose request carried the headers every upload request carries.
    UploadIntake intake;
    intake.filename = QStringLiteral("lecture.m4a");
    intake.fileSize = kFileBytes;
    intake.contentType = uploadContentType(intake.filename);
    intake.fileHash = ourHash;
    intake.processingAttemptId = QStringLiteral("pa_bench_1700000000001_cd34");
    const UploadIntakeAnswer opened = QCoro::waitFor(world.api->initUpload(intake, std::nullopt));
    const QString uploadId = opened.uploadId.value_or(QString());
    const std::vector<fakebackend::RecordedRequest> intakes = world.backend.requestsTo("POST", "/api/v1/upload/init");
    if (uploadId.isEmpty() || intakes.empty()) {
        std::printf("the fake opened no session for curl\n");
        return 1;
    }
    std::vector<std::string> headers = sharedChunkHeaders(intakes.front());
    headers.push_back("Content-Type: application/octet-stream");
    const std::string config = dir.filePath(QStringLiteral("curl.conf")).toStdString();
    const qint64 generation = opened.sessionGeneration.value_or(0);
    std::ofstream(config) << curlConfig(
        world.backend.baseUrl() + "/api/v1/upload/" + uploadId.toStdString(), generation, headers, file);
    const std::string statuses = dir.filePath(QStringLiteral("curl-statuses.txt")).toStdString();
    const PeakGrowth serverPeak;
    const double curlSeconds = run({ "curl", "--config", config }, statuses);
    const double serverPeakMegabytes = serverPeak.megabytes();
    std::vector<double> curlChunkSeconds;
    bool allAccepted = true;
    {
        std::istringstream lines(readAll(statuses));
        int code = 0;
        double seconds = 0;
        while (lines >> code >> seconds) {
            allAccepted = allAccepted && code == 200;
            curlChunkSeconds.push_back(seconds);
        }
    }
    const std::optional<fakebackend::FakeUploadAttempt> curls
        = world.uploads.attempt(world.user, intake.processingAttemptId->toStdString());
    if (curlSeconds < 0 || !allAccepted || curlChunkSeconds.size() != std::size_t(kChunks) || !curls
        || curls->receivedChunks.size() != std::size_t(kChunks)) {
        std::printf("curl did not deliver every chunk:\n%s", readAll(statuses).c_str());
        return 1;
    }
    const std::vector<fakebackend::RecordedRequest> curlPuts = chunkPuts(world.backend);
    world.backend.clearLog();

    // Ours: the whole transfer, and its chunk part alone. Its session never meets curl's, which was not finalised.
    double sessionOpened = 0;
    double lastChunkAnswered = 0;
    UploadFileRequest request;
    request.filePath = file.path;
    request.processingAttemptId = QStringLiteral("pa_bench_1700000000000_ab12");
    request.onSessionInitialized = [&sessionOpened](QString, qint64) -> QCoro::Task<void> {
        sessionOpened = wallNow();
        co_return;
    };
    std::vector<double> chunkAnswered;
    request.onServerResponse = [&chunkAnswered](const QString &stage, const QString &, const QString &) {
        if (stage == u"chunk")
            chunkAnswered.push_back(wallNow());
    };
    request.onProgress = [&lastChunkAnswered](const UploadProgress &progress) {
        if (progress.phase == UploadPhase::completing && lastChunkAnswered == 0)
            lastChunkAnswered = wallNow();
    };
    const PeakGrowth ourPeak;
    const double ourStart = wallNow();
    try {
        QCoro::waitFor(world.transfer->uploadFile(request));
    } catch (const std::exception &error) {
        std::printf("our transfer failed: %s\n", error.what());
        return 1;
    }
    const double ourSeconds = wallNow() - ourStart;
    const double ourPeakMegabytes = ourPeak.megabytes();
    const std::optional<fakebackend::FakeUploadAttempt> ours
        = world.uploads.attempt(world.user, request.processingAttemptId->toStdString());
    if (!ours || ours->phase != "committed" || ours->receivedChunks.size() != std::size_t(kChunks) || sessionOpened == 0
        || lastChunkAnswered == 0) {
        std::printf("our transfer did not end committed with every chunk: phase %s\n",
            ours ? ours->phase.c_str() : "(no attempt)");
        return 1;
    }
    const double ourChunkSeconds = lastChunkAnswered - sessionOpened;
    const std::vector<fakebackend::RecordedRequest> ourPuts = chunkPuts(world.backend);
    if (ourPuts.empty() || curlPuts.empty()) {
        std::printf("the fake logged no chunk PUT\n");
        return 1;
    }
    const std::string headerDifference = headerNamesDiffering(ourPuts.front(), curlPuts.front());
    if (!headerDifference.empty())
        std::printf("chunk header names not sent alike (ours / curl): %s\n", headerDifference.c_str());

    printTransfer("upload, ours (uploadFile, whole transfer)", ourSeconds, ourPeakMegabytes);
    printTransfer("upload, ours (chunk PUTs alone)", ourChunkSeconds, ourPeakMegabytes);
    printTransfer("upload, curl (same chunk PUTs, one process)", curlSeconds, serverPeakMegabytes);
    // Each of our chunks from the answer before it (the first from the session's opening, so with the status read).
    std::vector<double> ourChunkTimes;
    double previous = sessionOpened;
    for (const double answered : chunkAnswered) {
        ourChunkTimes.push_back(answered - previous);
        previous = answered;
    }
    printChunkTimes("per chunk, ours", ourChunkTimes);
    printChunkTimes("per chunk, curl", curlChunkSeconds);
    std::printf("  (curl's memory growth is this process's while curl sends: the in-process fake server's share)\n");
    std::printf("hash ratio (ours / openssl): %.2f\n", ourHashRate / opensslRate);
    std::printf("whole transfer ratio (ours / curl): %.2f\n", curlSeconds / ourSeconds);
    std::printf("upload ratio (ours / curl): %.2f\n", curlSeconds / ourChunkSeconds);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    return benchmark();
}

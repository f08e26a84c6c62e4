/*
 * Serves audio files from memory on the fake backend, with faults such as slow, cut or stalled
 * answers, and makes or measures real files by running ffmpeg and ffprobe. The test's calls and
 * the route handler meet in one shared state behind a mutex; the handler looks the file and its
 * serving settings up on each request, so a change applies from the next request on. The command
 * line helpers are independent of that state.
 */
#include "tests/fakebackend/fake_audio_files.h"

#include <QProcess>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <chrono>
#include <map>
#include <mutex>
#include <regex>

namespace tavoni::fakebackend {

namespace {

struct AudioFile
{
    std::string bytes;
    std::string contentType;
    AudioServing serving;
};

// The code goes into the JSON unescaped, so it must hold no quotes or backslashes.
Reply status(int code, const char *error)
{
    return Reply::json(code, std::string(R"({"error":")") + error + R"("})");
}

/// The first and last byte of a single range inside `size` bytes; none when the header asks anything else.
std::optional<std::pair<std::size_t, std::size_t>> rangeOf(const std::string &header, std::size_t size)
{
    static const std::regex single(R"(bytes=(\d*)-(\d*))");
    std::smatch match;
    // A list such as "bytes=0-1,5-6" fails the pattern, and "bytes=-" names neither end. An empty
    // file is ruled out here because size - 1 below would wrap around.
    if (!std::regex_match(header, match, single) || (match[1].length() == 0 && match[2].length() == 0) || size == 0)
        return std::nullopt;
    // Without a first number the range counts from the end: of 1000 bytes, "bytes=-200" gives 800
    // to 999, and "bytes=-5000" is clamped to 0 to 999.
    if (match[1].length() == 0) {
        const std::size_t suffix = std::stoull(match[2]);
        if (suffix == 0)
            return std::nullopt;
        return std::pair(suffix >= size ? 0 : size - suffix, size - 1);
    }
    const std::size_t first = std::stoull(match[1]);
    const std::size_t last = match[2].length() == 0 ? size - 1 : std::stoull(match[2]);
    // An end past the file is refused, not clipped: with 1000 bytes, "bytes=900-" gives 900 to 999
    // but "bytes=900-1000" gives none.
    if (first > last || last >= size)
        return std::nullopt;
    return std::pair(first, last);
}

} // namespace

struct FakeAudioFiles::State
{
    mutable std::mutex mutex;
    std::map<std::string, AudioFile> files;
    bool sawAuthorization = false;
};

FakeAudioFiles::FakeAudioFiles(FakeBackend &backend)
    : m_state(std::make_shared<State>())
{
    // Held weakly: the handler may outlive this object on the backend's threads.
    std::weak_ptr<State> weak = m_state;
    backend.on("GET", "/media/:name", [weak](const RecordedRequest &request) {
        // The strong reference keeps the state alive for the whole call. It is declared before the
        // lock, so the mutex is released before the state can go away.
        const std::shared_ptr<State> state = weak.lock();
        if (!state)
            return status(503, "SHUTTING_DOWN");
        std::lock_guard lock(state->mutex);
        // Checked before the name is looked up, so a session sent to an unknown file is remembered
        // as well.
        if (request.header("Authorization")) {
            state->sawAuthorization = true;
            return status(400, "AUTHORIZATION_NOT_ALLOWED");
        }
        const auto found = state->files.find(request.params.at("name"));
        if (found == state->files.end())
            return status(404, "NOT_FOUND");
        const AudioFile &file = found->second;
        Reply reply;
        reply.body = file.bytes;
        reply.contentType = file.contentType;
        // This branch returns before the Range header and cutAt are looked at, so neither has an
        // effect without an announced length.
        if (!file.serving.announceLength) {
            const std::size_t stop = std::min(file.serving.stallAt.value_or(file.bytes.size()), file.bytes.size());
            const std::size_t bytesPerSecond = file.serving.bytesPerSecond;
            if (bytesPerSecond > 0 && !file.serving.stallAt) {
                // Paced in tenths of a second, so the download is still running while a test asks for it.
                const std::size_t piece = std::max<std::size_t>(1, bytesPerSecond / 10);
                // At 48000 bytes a second a piece is 4800 bytes, so a file of 10000 goes out as
                // 4800, 4800 and 400. The minimum of one byte keeps the loop advancing for rates
                // below 10.
                for (std::size_t at = 0; at < stop; at += piece)
                    reply.chunks.push_back(file.bytes.substr(at, std::min(piece, stop - at)));
                reply.chunkPause = std::chrono::milliseconds(100);
                return reply;
            }
            reply.chunks = { file.bytes.substr(0, stop) };
            // The rest is queued behind an hour's pause, so the client gets the first part and
            // then waits for an end that does not come.
            if (file.serving.stallAt) {
                reply.chunks.push_back(file.bytes.substr(stop));
                reply.chunkPause = std::chrono::hours(1);
            }
            return reply;
        }
        reply.headers.emplace_back("Accept-Ranges", "bytes");
        reply.bytesPerSecond = file.serving.bytesPerSecond;
        reply.cutAt = file.serving.cutAt;
        // The body stays the whole file even for a 206. The range is parsed below only to choose
        // between 206 and 416; cutting it out is left to the backend.
        reply.rangeOfBody = true;
        if (const std::optional<std::string> range = request.header("Range")) {
            if (!rangeOf(*range, file.bytes.size())) {
                Reply refused = status(416, "RANGE_NOT_SATISFIABLE");
                refused.headers.emplace_back("Content-Range", "bytes */" + std::to_string(file.bytes.size()));
                return refused;
            }
            reply.status = 206;
        }
        return reply;
    });
}

FakeAudioFiles::~FakeAudioFiles() = default;

std::string FakeAudioFiles::add(const std::string &name, std::string bytes, std::string contentType)
{
    std::lock_guard lock(m_state->mutex);
    // Adding a name again replaces the file and puts its serving back to the defaults, so
    // setServing() has to come after add().
    m_state->files[name] = AudioFile { std::move(bytes), std::move(contentType), {} };
    return "/media/" + name;
}

void FakeAudioFiles::setServing(const std::string &name, AudioServing serving)
{
    std::lock_guard lock(m_state->mutex);
    // Throws std::out_of_range for a name that was not added before.
    m_state->files.at(name).serving = serving;
}

bool FakeAudioFiles::sawAuthorization() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->sawAuthorization;
}

namespace {

/// What ffprobe prints for the first audio stream of `path` with `entries` as plain values, one a line; none when
/// it fails.
std::optional<QStringList> probedValues(const std::string &path, const QString &entries)
{
    QProcess ffprobe;
    ffprobe.start(QStringLiteral("ffprobe"),
        { "-v", "error", "-select_streams", "a:0", "-show_entries", entries, "-of", "csv=p=0",
            QString::fromStdString(path) });
    // The wait also fails when the program cannot be started, so a missing ffprobe ends here like
    // a failed run.
    if (!ffprobe.waitForFinished(120000) || ffprobe.exitStatus() != QProcess::NormalExit || ffprobe.exitCode() != 0)
        return std::nullopt;
    return QString::fromUtf8(ffprobe.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}

} // namespace

std::optional<double> measureMediaSeconds(const std::string &path)
{
    const std::optional<QStringList> packets = probedValues(path, QStringLiteral("packet=duration_time"));
    if (!packets || packets->isEmpty())
        return std::nullopt;
    double sum = 0;
    bool known = true;
    // Durations of 0.5, 0.5 and 0.25 add up to 1.25. One line that is not a number, such as "N/A",
    // makes the sum incomplete, so it is dropped and the container's duration is asked for
    // instead.
    for (const QString &line : *packets) {
        const double duration = line.trimmed().toDouble(&known);
        if (!known)
            break;
        sum += duration;
    }
    if (known)
        return sum > 0 ? std::optional(sum) : std::nullopt;
    const std::optional<QStringList> format = probedValues(path, QStringLiteral("format=duration"));
    bool readable = false;
    const double seconds = format && !format->isEmpty() ? format->first().trimmed().toDouble(&readable) : 0;
    return readable && seconds > 0 ? std::optional(seconds) : std::nullopt;
}

bool makeToneM4a(const std::string &path, int seconds)
{
    QProcess ffmpeg;
    // The arguments go to the program as a list without a shell, so a path with spaces needs no
    // quoting. An existing file is overwritten (-y), and -nostdin keeps ffmpeg from reading the
    // test's input.
    ffmpeg.start(QStringLiteral("ffmpeg"),
        { "-nostdin", "-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
            QStringLiteral("sine=frequency=440:duration=%1").arg(seconds), "-c:a", "aac", "-b:a", "48k",
            QString::fromStdString(path) });
    return ffmpeg.waitForFinished(60000) && ffmpeg.exitStatus() == QProcess::NormalExit && ffmpeg.exitCode() == 0;
}

} // namespace tavoni::fakebackend

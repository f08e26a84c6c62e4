// Start-up of `mirelo`: from exec to the first frame of the login screen, and its resident memory a few seconds
// later, beside a minimal Qt Quick window started the same way (QT_QPA_PLATFORM=offscreen unless the caller set a
// platform, e.g. xcb under xvfb-run). Each program runs in a fresh home of its own, a few times; the median start
// counts. A preloaded probe reports the frames; mirelo's log says when the login screen is the visible one.
// When mirelo holds more than 120 MB, the largest parts of its memory are listed. Last line: the ratio of the two
// start times.

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <time.h>
#include <vector>

namespace {

constexpr int kRuns = 5;
constexpr int kSettleMs = 3'000;
constexpr int kTimeoutMs = 60'000;
constexpr double kMemoryBudgetMb = 120.0;

const QString kLoginShown = QStringLiteral("[nav] 보이는 화면: login");
const QByteArray kFrame = "startup-probe: frame ";

std::int64_t monotonicNs()
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return std::int64_t(now.tv_sec) * 1'000'000'000LL + now.tv_nsec;
}

struct Start
{
    double firstFrameMs = 0.0;
    double residentMb = 0.0;
    /// Resident kilobytes by what holds them, when asked for.
    QMap<QString, qint64> residentByOwner;
};

/// Resident memory of `pid` in MB (VmRSS).
double residentMb(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0.0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return 0.0;
}

/// Resident kilobytes of `pid` per mapped file (fonts, libraries, QML caches) or kind of anonymous memory.
QMap<QString, qint64> residentByOwner(qint64 pid)
{
    QMap<QString, qint64> owners;
    QFile smaps(QStringLiteral("/proc/%1/smaps").arg(pid));
    if (!smaps.open(QIODevice::ReadOnly))
        return owners;
    QString owner;
    for (const QByteArray &line : smaps.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() >= 5 && fields[0].contains('-') && !fields[0].endsWith(':')) {
            owner = fields.size() >= 6 ? QString::fromUtf8(fields.mid(5).join(' ')) : QStringLiteral("[anonymous]");
        } else if (fields.size() >= 2 && fields[0] == "Rss:") {
            owners[owner] += fields[1].toLongLong();
        }
    }
    return owners;
}

/// Runs `program` until its first frame (after `marker` appeared on its standard error, when one is given), waits
/// a few seconds, measures its memory and stops it.
std::optional<Start> startOnce(
    const QString &program, const QProcessEnvironment &environment, const QString &marker, bool breakdown)
{
    QTemporaryDir home;
    QDir(home.path()).mkpath(QStringLiteral("run"));
    QFile::setPermissions(
        home.filePath(QStringLiteral("run")), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QProcessEnvironment env = environment;
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.filePath(QStringLiteral("run")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
    env.insert(QStringLiteral("TAVONI_DATA_DIR"), home.filePath(QStringLiteral("data")));

    QProcess process;
    process.setProcessEnvironment(env);
    process.setReadChannel(QProcess::StandardError);
    const std::int64_t started = monotonicNs();
    process.start(program, {});
    if (!process.waitForStarted()) {
        std::printf("%s did not start\n", qPrintable(program));
        return std::nullopt;
    }

    QString log;
    bool markerSeen = marker.isEmpty();
    std::optional<std::int64_t> firstFrame;
    QElapsedTimer waited;
    waited.start();
    while (!firstFrame && waited.elapsed() < kTimeoutMs && process.state() == QProcess::Running) {
        process.waitForReadyRead(100);
        while (process.canReadLine()) {
            const QByteArray line = process.readLine();
            if (line.startsWith(kFrame)) {
                if (markerSeen && !firstFrame)
                    firstFrame = line.mid(kFrame.size()).trimmed().toLongLong();
                continue;
            }
            log += QString::fromUtf8(line);
            markerSeen = markerSeen || log.contains(marker);
        }
    }
    if (!firstFrame) {
        std::printf("%s showed no frame%s within %d s:\n%s\n", qPrintable(program),
            marker.isEmpty() ? "" : " of the login screen", kTimeoutMs / 1000, qPrintable(log.right(2000)));
        process.kill();
        process.waitForFinished();
        return std::nullopt;
    }

    // Settle, reading on so the program never blocks on a full pipe.
    waited.restart();
    while (waited.elapsed() < kSettleMs && process.state() == QProcess::Running) {
        process.waitForReadyRead(100);
        process.readAllStandardError();
    }
    Start start;
    start.firstFrameMs = double(*firstFrame - started) / 1e6;
    start.residentMb = residentMb(process.processId());
    if (breakdown)
        start.residentByOwner = residentByOwner(process.processId());
    process.terminate();
    if (!process.waitForFinished(10'000)) {
        process.kill();
        process.waitForFinished();
    }
    return start;
}

/// Median start of `kRuns` runs, with the memory of the last.
std::optional<Start> measure(
    const QString &program, const QProcessEnvironment &environment, const QString &marker, bool breakdown)
{
    std::vector<double> times;
    std::optional<Start> last;
    for (int run = 0; run < kRuns; ++run) {
        last = startOnce(program, environment, marker, breakdown && run == kRuns - 1);
        if (!last)
            return std::nullopt;
        times.push_back(last->firstFrameMs);
    }
    std::sort(times.begin(), times.end());
    last->firstFrameMs = times[times.size() / 2];
    return last;
}

void printLargestOwners(const QMap<QString, qint64> &owners)
{
    std::vector<std::pair<qint64, QString>> sorted;
    for (auto it = owners.begin(); it != owners.end(); ++it)
        sorted.emplace_back(it.value(), it.key());
    std::sort(sorted.rbegin(), sorted.rend());
    std::printf("  largest resident parts of mirelo:\n");
    for (std::size_t i = 0; i < std::min<std::size_t>(15, sorted.size()); ++i)
        std::printf("  %8.1f MB  %s\n", double(sorted[i].first) / 1024.0, qPrintable(sorted[i].second));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (!environment.contains(QStringLiteral("QT_QPA_PLATFORM")))
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(TAVONI_STARTUP_PROBE_PATH));
    environment.insert(QStringLiteral("TAVONI_LOG"), QStringLiteral("stderr"));

    // The app finds its server at the default address; the fake backend answers there, as in scripts/run.
    QProcess backend;
    const QString backendPath = QStringLiteral(TAVONI_FAKEBACKEND_PATH);
    if (!backendPath.isEmpty()) {
        backend.start(backendPath, {});
        backend.waitForReadyRead(5'000);
    }

    const std::optional<Start> mirelo
        = measure(QStringLiteral(TAVONI_MIRELO_PATH), environment, kLoginShown, /*breakdown=*/true);
    const std::optional<Start> minimal
        = measure(QStringLiteral(TAVONI_MINIMAL_WINDOW_PATH), environment, QString(), /*breakdown=*/false);
    if (backend.state() == QProcess::Running) {
        backend.terminate();
        backend.waitForFinished();
    }
    if (!mirelo || !minimal)
        return 1;

    const QString platform = environment.value(QStringLiteral("QT_QPA_PLATFORM"));
    std::printf(
        "mirelo (%s): login screen's first frame %.0f ms after exec (median of %d), resident %.1f MB %d s later\n",
        qPrintable(platform), mirelo->firstFrameMs, kRuns, mirelo->residentMb, kSettleMs / 1000);
    if (mirelo->residentMb > kMemoryBudgetMb)
        printLargestOwners(mirelo->residentByOwner);
    std::printf("minimal Qt Quick window (%s): first frame %.0f ms after exec (median of %d), resident %.1f MB %d s "
                "later\n",
        qPrintable(platform), minimal->firstFrameMs, kRuns, minimal->residentMb, kSettleMs / 1000);
    std::printf("ratio (mirelo / minimal Qt Quick window, start to first frame): %.2f\n",
        mirelo->firstFrameMs / minimal->firstFrameMs);
    return 0;
}

// Start-up of `mirelo`: from exec to the first frame of the login screen, and its resident memory a few seconds
// later, beside a minimal Qt Quick window started the same way (QT_QPA_PLATFORM=offscreen unless the caller set a
// platform, e.g. xcb under xvfb-run). Each program runs in a fresh home of its own, a few times; the median start
// counts. A preloaded probe reports the frames; mirelo's log says when the login screen is the visible one, and its
// timing marks (TAVONI_LOG=stderr) give the median time after exec at which each start-up step ended.
// When mirelo holds more than the budget, the largest parts of its memory are listed.
// Then one more start walks through a use of the app with the probe's commands: sign in with the fake backend's
// demo account, open the sample lecture, play a second of it where it has a player, go back to the dashboard; the
// resident growth over the login screen is printed. Last line: the ratio of the two start times.

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>
#include <time.h>
#include <vector>

namespace {

constexpr int kRuns = 5;
constexpr int kSettleMs = 3'000;
constexpr int kTimeoutMs = 60'000;
constexpr double kMemoryBudgetMb = 100.0;
constexpr double kGrowthBudgetMb = 30.0;
constexpr int kStepTimeoutMs = 30'000;

const QString kLoginShown = QStringLiteral("[nav] 보이는 화면: login");
const QByteArray kFrame = "probe: frame ";
const QByteArray kMark = "[startup] ";
const QByteArray kMonotonic = "(monotonic ";
const QString kDemoEmail = QStringLiteral("demo@example.com");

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
    /// Each start-up step's end in milliseconds after exec, in the order of the marks.
    std::vector<std::pair<QString, double>> steps;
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

/// One run of a program in a fresh home of its own, its standard error read line by line.
class Launch
{
public:
    Launch(const QString &program, const QProcessEnvironment &environment)
    {
        QDir(m_home.path()).mkpath(QStringLiteral("run"));
        QFile::setPermissions(m_home.filePath(QStringLiteral("run")),
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QProcessEnvironment env = environment;
        env.insert(QStringLiteral("HOME"), m_home.path());
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_home.filePath(QStringLiteral("run")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), m_home.filePath(QStringLiteral("cache")));
        env.insert(QStringLiteral("TAVONI_DATA_DIR"), m_home.filePath(QStringLiteral("data")));
        m_process.setProcessEnvironment(env);
        m_process.setReadChannel(QProcess::StandardError);
        m_started = monotonicNs();
        m_process.start(program, {});
        if (!m_process.waitForStarted())
            std::printf("%s did not start\n", qPrintable(program));
    }

    ~Launch()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        if (!m_process.waitForFinished(10'000)) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }

    bool running() const { return m_process.state() == QProcess::Running; }
    qint64 pid() const { return m_process.processId(); }
    std::int64_t started() const { return m_started; }
    const QString &log() const { return m_log; }
    const std::vector<std::pair<QString, double>> &steps() const { return m_steps; }

    /// Reads on until `done` holds or `timeoutMs` passed; false when it never held.
    bool readUntil(const std::function<bool()> &done, int timeoutMs)
    {
        QElapsedTimer waited;
        waited.start();
        while (!done()) {
            if (waited.elapsed() >= timeoutMs || !running())
                return false;
            m_process.waitForReadyRead(100);
            readLines();
        }
        return true;
    }

    /// Reads on for `ms`, so the program never blocks on a full pipe.
    void settle(int ms)
    {
        readUntil([] { return false; }, ms);
    }

    /// Hands the probe one command and waits for its answer; the answer's text, or none on a timeout.
    std::optional<QString> command(const QByteArray &line)
    {
        const QString name = QString::fromUtf8(line.split(' ').first());
        const qsizetype from = m_log.size();
        m_process.write(line + '\n');
        m_process.waitForBytesWritten();
        std::optional<QString> answer;
        readUntil(
            [&] {
                for (const QString &prefix : { QStringLiteral("probe: done "), QStringLiteral("probe: failed ") }) {
                    const qsizetype at = m_log.indexOf(prefix + name, from);
                    if (at >= 0) {
                        answer = m_log.mid(at, m_log.indexOf(u'\n', at) - at);
                        return true;
                    }
                }
                return false;
            },
            kStepTimeoutMs);
        return answer;
    }

    /// Milliseconds after exec of the first frame shown once `marker` is in the log.
    std::optional<double> firstFrameAfter(const QString &marker) const
    {
        for (const auto &[logSize, ns] : m_frames) {
            if (marker.isEmpty() || m_log.left(logSize).contains(marker))
                return double(ns - m_started) / 1e6;
        }
        return std::nullopt;
    }

private:
    void readLines()
    {
        while (m_process.canReadLine()) {
            const QByteArray line = m_process.readLine();
            if (line.startsWith(kFrame)) {
                m_frames.emplace_back(m_log.size(), line.mid(kFrame.size()).trimmed().toLongLong());
                continue;
            }
            if (line.startsWith(kMark)) {
                // "[startup] <ms> ms <step> (monotonic <ms> ms)"
                const qsizetype monotonic = line.lastIndexOf(kMonotonic);
                const qsizetype stepAt = line.indexOf(" ms ") + 4;
                if (monotonic > stepAt) {
                    const double atMs = line.mid(monotonic + kMonotonic.size()).split(' ').first().toDouble();
                    m_steps.emplace_back(QString::fromUtf8(line.mid(stepAt, monotonic - stepAt).trimmed()),
                        atMs - double(m_started) / 1e6);
                }
            }
            m_log += QString::fromUtf8(line);
        }
    }

    QTemporaryDir m_home;
    QProcess m_process;
    std::int64_t m_started = 0;
    QString m_log;
    /// Each frame's time, with the log's length when it came.
    std::vector<std::pair<qsizetype, std::int64_t>> m_frames;
    std::vector<std::pair<QString, double>> m_steps;
};

/// Runs `program` until its first frame (after `marker` appeared on its standard error, when one is given), waits
/// a few seconds, measures its memory and stops it.
std::optional<Start> startOnce(
    const QString &program, const QProcessEnvironment &environment, const QString &marker, bool breakdown)
{
    Launch launch(program, environment);
    if (!launch.readUntil([&] { return launch.firstFrameAfter(marker).has_value(); }, kTimeoutMs)) {
        std::printf("%s showed no frame%s within %d s:\n%s\n", qPrintable(program),
            marker.isEmpty() ? "" : " of the login screen", kTimeoutMs / 1000, qPrintable(launch.log().right(2000)));
        return std::nullopt;
    }
    launch.settle(kSettleMs);
    Start start;
    start.firstFrameMs = *launch.firstFrameAfter(marker);
    start.residentMb = residentMb(launch.pid());
    start.steps = launch.steps();
    if (breakdown)
        start.residentByOwner = residentByOwner(launch.pid());
    return start;
}

/// Median start of `kRuns` runs, with the memory of the last and each step's median.
std::optional<Start> measure(
    const QString &program, const QProcessEnvironment &environment, const QString &marker, bool breakdown)
{
    std::vector<double> times;
    QMap<QString, std::vector<double>> stepTimes;
    std::optional<Start> last;
    for (int run = 0; run < kRuns; ++run) {
        last = startOnce(program, environment, marker, breakdown && run == kRuns - 1);
        if (!last)
            return std::nullopt;
        times.push_back(last->firstFrameMs);
        for (const auto &[step, ms] : last->steps)
            stepTimes[step].push_back(ms);
    }
    std::sort(times.begin(), times.end());
    last->firstFrameMs = times[times.size() / 2];
    for (auto &[step, ms] : last->steps) {
        std::vector<double> all = stepTimes.value(step);
        std::sort(all.begin(), all.end());
        ms = all[all.size() / 2];
    }
    return last;
}

/// Resident memory at the login screen, on the dashboard after signing in, with the sample lecture open and back
/// on the dashboard after it.
struct Use
{
    double loginMb = 0.0;
    double dashboardMb = 0.0;
    double lectureMb = 0.0;
    double backMb = 0.0;
    QString played;
    /// Resident kilobytes by owner at the login screen and back on the dashboard, for the growth's largest parts.
    QMap<QString, qint64> loginOwners;
    QMap<QString, qint64> backOwners;
};

std::optional<Use> walkThrough(const QProcessEnvironment &environment, const QString &password)
{
    Launch launch(QStringLiteral(TAVONI_MIRELO_PATH), environment);
    const auto shown = [&launch](const QString &screen, qsizetype from) {
        return launch.readUntil(
            [&] { return launch.log().indexOf(QStringLiteral("[nav] 보이는 화면: ") + screen, from) >= 0; },
            kStepTimeoutMs);
    };
    const auto fail = [&launch](const char *what) {
        std::printf("use of the app: %s:\n%s\n", what, qPrintable(launch.log().right(2000)));
        return std::nullopt;
    };
    if (!launch.readUntil([&] { return launch.firstFrameAfter(kLoginShown).has_value(); }, kTimeoutMs))
        return fail("no login screen");
    launch.settle(kSettleMs);
    Use use;
    use.loginMb = residentMb(launch.pid());
    use.loginOwners = residentByOwner(launch.pid());

    // A fresh data root shows the intro over the first screen; a user skips it before signing in.
    launch.command("skip-intro");
    launch.settle(1'000);

    qsizetype from = launch.log().size();
    if (!launch.command("sign-in " + kDemoEmail.toUtf8() + ' ' + password.toUtf8())
        || !shown(QStringLiteral("dashboard"), from))
        return fail("the demo account did not reach the dashboard");
    launch.settle(kSettleMs);
    // The fake backend greets the demo account with a notice; a user closes it before going on.
    from = launch.log().size();
    launch.command("answer-dialogs");
    launch.settle(1'000);
    use.dashboardMb = residentMb(launch.pid());

    // A new account's first visit opens the guided tour on the sample lecture by itself once the notice is closed;
    // otherwise the walk opens the lecture as a tap on its card does.
    launch.settle(kSettleMs);
    if (launch.log().indexOf(QStringLiteral("[nav] 보이는 화면: detail"), from) < 0) {
        from = launch.log().size();
        if (!launch.command("push /detail/sample_lecture") || !shown(QStringLiteral("detail"), from))
            return fail("the sample lecture did not open");
    }
    launch.settle(kSettleMs);
    const std::optional<QString> played = launch.command("play");
    use.played = played.value_or(QStringLiteral("no answer to play"));
    launch.settle(1'000);
    launch.command("pause");
    use.lectureMb = residentMb(launch.pid());

    from = launch.log().size();
    const std::optional<QString> back = launch.command("back");
    if (!back || !back->contains(QStringLiteral("done")) || !shown(QStringLiteral("dashboard"), from))
        return fail("back did not return to the dashboard");
    launch.settle(kSettleMs);
    use.backMb = residentMb(launch.pid());
    use.backOwners = residentByOwner(launch.pid());
    return use;
}

void printLargestOwners(const QMap<QString, qint64> &owners, const char *heading = "largest resident parts of mirelo")
{
    std::vector<std::pair<qint64, QString>> sorted;
    for (auto it = owners.begin(); it != owners.end(); ++it)
        sorted.emplace_back(it.value(), it.key());
    std::sort(sorted.rbegin(), sorted.rend());
    std::printf("  %s:\n", heading);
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

    // The app finds its server at the default address; the fake backend answers there, as in scripts/run, with a
    // demo account whose password is made for this run.
    const QString password = QString::number(QRandomGenerator::system()->generate64(), 36);
    QProcess backend;
    const QString backendPath = QStringLiteral(TAVONI_FAKEBACKEND_PATH);
    if (!backendPath.isEmpty()) {
        QProcessEnvironment backendEnvironment = QProcessEnvironment::systemEnvironment();
        backendEnvironment.insert(QStringLiteral("TAVONI_DEMO_PASSWORD"), password);
        backend.setProcessEnvironment(backendEnvironment);
        backend.start(backendPath, {});
        backend.waitForReadyRead(5'000);
        // Another fake backend on the port (a shared machine) would answer in its place, with another password.
        if (backend.state() != QProcess::Running)
            std::printf("the fake backend did not start: is its port taken? Run the benchmark in a network namespace "
                        "of its own: unshare --net -- sh -c 'ip link set lo up && bench/bench_startup'\n");
    }

    const std::optional<Start> mirelo
        = measure(QStringLiteral(TAVONI_MIRELO_PATH), environment, kLoginShown, /*breakdown=*/true);
    const std::optional<Start> minimal
        = measure(QStringLiteral(TAVONI_MINIMAL_WINDOW_PATH), environment, QString(), /*breakdown=*/false);
    const std::optional<Use> use = backendPath.isEmpty() || !mirelo ? std::nullopt : walkThrough(environment, password);
    if (backend.state() == QProcess::Running) {
        backend.terminate();
        backend.waitForFinished();
    }
    if (!mirelo || !minimal)
        return 1;

    const QString platform = environment.value(QStringLiteral("QT_QPA_PLATFORM"));
    std::printf("mirelo's start-up steps, each one's end after exec (median of %d):\n", kRuns);
    for (const auto &[step, ms] : mirelo->steps)
        std::printf("  %7.1f ms  %s\n", ms, qPrintable(step));
    if (use) {
        std::printf("mirelo (%s) in use: resident %.1f MB at the login screen, %.1f MB on the dashboard after "
                    "signing in, %.1f MB with the sample lecture open (play: %s), %.1f MB back on the dashboard\n",
            qPrintable(platform), use->loginMb, use->dashboardMb, use->lectureMb, qPrintable(use->played), use->backMb);
        std::printf("resident growth after opening and leaving the sample lecture, over the login screen: %.1f MB\n",
            use->backMb - use->loginMb);
        if (use->backMb - use->loginMb > kGrowthBudgetMb) {
            QMap<QString, qint64> growth = use->backOwners;
            for (auto it = use->loginOwners.begin(); it != use->loginOwners.end(); ++it)
                growth[it.key()] -= it.value();
            printLargestOwners(growth, "largest growths");
        }
    } else if (backendPath.isEmpty()) {
        std::printf("no use of the app measured: the fake backend is not built\n");
    }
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

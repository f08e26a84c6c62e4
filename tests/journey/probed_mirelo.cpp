/*
 * Drives a child process through its pipes: requests go out as text lines on its input, and
 * answers are found by searching the log built from its output. Both output channels are merged
 * and read in one place, which appends to the log and never shortens it, so an index into the log
 * stays valid while more arrives and across a restart. The waiting calls alternate between
 * scanning new entries and reading for up to 100 ms. Ending the process, by signal and wait, is
 * followed by a last read so its final words are kept.
 */
#include "tests/journey/probed_mirelo.h"

#include <QElapsedTimer>
#include <QThread>

#include <csignal>
#include <cstring>

namespace tavoni::journey {

namespace {

const QByteArray kFrame = "probe: frame ";
const QString kDone = QStringLiteral("probe: done ");
const QString kFailed = QStringLiteral("probe: failed ");

} // namespace

ProbedMirelo::ProbedMirelo()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(TAVONI_PROBE_PATH));
    m_process.setProcessEnvironment(environment);
    m_process.setProcessChannelMode(QProcess::MergedChannels);
}

ProbedMirelo::~ProbedMirelo()
{
    stop();
}

bool ProbedMirelo::start(QString *why)
{
    m_killedByJourney = false;
    m_process.start(QStringLiteral(TAVONI_MIRELO_PATH), {});
    if (!m_process.waitForStarted(10'000)) {
        *why = QStringLiteral("mirelo did not start: ") + m_process.errorString();
        return false;
    }
    // Kept in a member because QProcess gives 0 as the id once the process has ended.
    m_processId = m_process.processId();
    m_log.append(QStringLiteral("---- mirelo started, process %1").arg(m_processId));
    return true;
}

std::optional<ProbeAnswer> ProbedMirelo::command(const QString &line, double seconds)
{
    if (!running())
        return std::nullopt;
    const QString verb = line.section(u' ', 0, 0);
    // Taken before the write, so an earlier answer to the same verb is not matched.
    const qsizetype from = m_log.size();
    m_process.write(line.toUtf8() + '\n');
    QElapsedTimer waited;
    waited.start();
    // `next` survives the rounds, so no line is scanned twice. The scan comes before the end
    // check, so an answer read in the last round, or just before the program ended, still counts.
    for (qsizetype next = from;;) {
        for (; next < m_log.size(); ++next) {
            const QString &logged = m_log.at(next);
            if (logged.startsWith(kDone + verb))
                return ProbeAnswer { true, logged.mid(kDone.size() + verb.size()).trimmed() };
            // The extra 1 skips the colon: for the verb "tap", "probe: failed tap: no button"
            // yields "no button".
            if (logged.startsWith(kFailed + verb + u':'))
                return ProbeAnswer { false, logged.mid(kFailed.size() + verb.size() + 1).trimmed() };
        }
        if (!running() || waited.elapsed() >= qint64(seconds * 1000.0))
            return std::nullopt;
        readLines(100);
    }
}

bool ProbedMirelo::waitForLog(const QString &text, qsizetype fromLine, double seconds)
{
    QElapsedTimer waited;
    waited.start();
    for (qsizetype next = fromLine;;) {
        for (; next < m_log.size(); ++next) {
            if (m_log.at(next).contains(text))
                return true;
        }
        if (!running() || waited.elapsed() >= qint64(seconds * 1000.0))
            return false;
        readLines(100);
    }
}

void ProbedMirelo::pump(int waitMs)
{
    readLines(waitMs);
}

void ProbedMirelo::readLines(int waitMs)
{
    // With no process left to wait on, sleeping keeps a caller's wait as long as it asked for.
    if (running() && waitMs > 0)
        m_process.waitForReadyRead(waitMs);
    else if (waitMs > 0)
        QThread::msleep(ulong(waitMs));
    // An incomplete line stays in the process's buffer until its newline comes, so an answer is
    // not matched half read.
    while (m_process.canReadLine()) {
        const QByteArray line = m_process.readLine();
        if (!line.startsWith(kFrame))
            m_log.append(QString::fromUtf8(line).trimmed());
    }
    // A program that ended can leave a last line without a newline, which the loop above does not
    // take.
    if (!running() && m_process.bytesAvailable() > 0)
        m_log.append(QString::fromUtf8(m_process.readAll()).trimmed());
}

void ProbedMirelo::killHard()
{
    if (!running())
        return;
    readLines(0);
    m_killedByJourney = true;
    ::kill(pid_t(m_processId), SIGKILL);
    m_process.waitForFinished(10'000);
    readLines(0);
    m_log.append(QStringLiteral("---- mirelo killed by the journey (SIGKILL)"));
}

void ProbedMirelo::stop()
{
    if (!running())
        return;
    ::kill(pid_t(m_processId), SIGTERM);
    // Allows 15 seconds for an orderly end before forcing it.
    if (!m_process.waitForFinished(15'000)) {
        ::kill(pid_t(m_processId), SIGKILL);
        m_process.waitForFinished(10'000);
    }
    readLines(0);
}

QString ProbedMirelo::ending() const
{
    if (running())
        return QStringLiteral("running");
    if (m_process.exitStatus() == QProcess::CrashExit) {
        // After a crash the exit code holds the signal's number.
        const int signal = m_process.exitCode();
        return QStringLiteral("killed by signal %1 (%2)").arg(signal).arg(QString::fromLocal8Bit(strsignal(signal)));
    }
    return QStringLiteral("exited with code %1").arg(m_process.exitCode());
}

QStringList ProbedMirelo::lastLogLines(int count) const
{
    // The lower bound of 0 returns the whole log when it is shorter than `count`: 3 lines and a
    // count of 10 start at 0, not at -7.
    return m_log.mid(std::max<qsizetype>(0, m_log.size() - count));
}

} // namespace tavoni::journey

#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

#include <optional>

namespace tavoni::journey {

/// The probe's answer to one command: done with what it reported, or failed with why.
struct ProbeAnswer
{
    bool done = false;
    QString text;
};

/// The real `mirelo` with the probe preloaded, in the environment of this process (the private session's folders,
/// bus and sound server). Its standard error and output are its log, kept line by line without the probe's frame
/// reports; commands go to the probe on its standard input. It is stopped by its process id when it goes.
class ProbedMirelo
{
public:
    ProbedMirelo();
    ~ProbedMirelo();
    ProbedMirelo(const ProbedMirelo &) = delete;
    ProbedMirelo &operator=(const ProbedMirelo &) = delete;

    /// Starts it; false with the reason when it does not start.
    bool start(QString *why);
    bool running() const { return m_process.state() != QProcess::NotRunning; }
    qint64 processId() const { return m_processId; }

    /// Sends `line` to the probe and reads until its answer came or `seconds` passed; none when no answer came
    /// (the program ended or stopped turning its event loop).
    std::optional<ProbeAnswer> command(const QString &line, double seconds);
    /// Reads on until `text` appears in the log after line `fromLine` or `seconds` passed.
    bool waitForLog(const QString &text, qsizetype fromLine, double seconds);
    /// Reads what comes within `waitMs` (what came so far, for 0), so the program never blocks on a full pipe.
    void pump(int waitMs = 0);

    /// SIGKILL by its id, as the journey's own deliberate crash; waits until it is gone.
    void killHard();
    /// SIGTERM by its id, then SIGKILL when it lingers; waits until it is gone.
    void stop();
    /// Whether it ended by `killHard`.
    bool killedByJourney() const { return m_killedByJourney; }
    /// How it ended, in words ("killed by signal 11 (Segmentation fault)", "exited with code 0"), or "running".
    QString ending() const;

    const QStringList &log() const { return m_log; }
    QStringList lastLogLines(int count) const;

private:
    void readLines(int waitMs);

    QProcess m_process;
    qint64 m_processId = 0;
    QStringList m_log;
    bool m_killedByJourney = false;
};

} // namespace tavoni::journey

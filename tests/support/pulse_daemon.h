#pragma once

// A private sound server for one test process, started as the headless recipe says: null sinks "spk" (the default
// output) and "micsrc", and a source "mic" remapped from micsrc's monitor as the default microphone. A test that
// cannot start it fails with the server's log; it never skips.

#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <vector>

namespace tavoni::testing {

class PulseDaemon
{
public:
    PulseDaemon();
    ~PulseDaemon();

    /// Starts the server and waits until it answers; false with the reason and the server's log in `failure`.
    bool start(QString *failure);
    /// Stops it by its process id (SIGKILL when `kill`), as a crash or a restart of the server would.
    void stop(bool kill = false);
    bool running() const;
    /// The server's process id, to hold it up (SIGSTOP) as a loaded machine would.
    qint64 processId() const { return m_server.processId(); }

    /// Runs pactl with `arguments`; its standard output, or a failure of the test.
    QByteArray pactl(const QStringList &arguments);
    /// Plays `wav` on `sink` as an application named `client` until stopped, keeping `latencyMs` buffered; the
    /// player's process.
    QProcess &play(const QString &wav, const QString &sink, const QString &client, int latencyMs = 20);
    /// A stereo 16-bit sine of `frequency` Hz at `amplitude`, `seconds` long, made once per test.
    QString tone(double frequency, double amplitude, int seconds);

    QString log() const;

private:
    QTemporaryDir m_dir;
    QProcess m_server;
    std::vector<std::unique_ptr<QProcess>> m_players;
};

} // namespace tavoni::testing

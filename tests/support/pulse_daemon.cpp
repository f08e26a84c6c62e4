/*
 * Runs a private PulseAudio server in a temporary folder, with virtual devices in place of sound
 * hardware, and drives it with command-line tools. The constructor points the process at the
 * server's socket, start launches the server and waits until it answers, and after that pactl and
 * play can be used. The server, its clients and its log share the one folder, so the socket path
 * must be the same wherever it is built.
 */
#include "tests/support/pulse_daemon.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QThread>

#include <csignal>

namespace tavoni::testing {

namespace {

// Starts from the system environment so that the tools are still found on PATH, then moves the
// home and runtime folders so that the user's own sound setup is not touched.
QProcessEnvironment environmentOf(const QString &folder)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), folder);
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), folder);
    environment.insert(QStringLiteral("PULSE_SERVER"), QStringLiteral("unix:") + folder + QStringLiteral("/native"));
    return environment;
}

} // namespace

PulseDaemon::PulseDaemon()
{
    // This process and every tool it runs talk to the private server only.
    qputenv("PULSE_SERVER", (QStringLiteral("unix:") + m_dir.path() + QStringLiteral("/native")).toUtf8());
}

PulseDaemon::~PulseDaemon()
{
    // Players go first, while their server is still up, and each gets at most two seconds to exit.
    for (const auto &player : m_players) {
        player->kill();
        player->waitForFinished(2'000);
    }
    stop();
}

bool PulseDaemon::start(QString *failure)
{
    const QString folder = m_dir.path();
    m_server.setProcessEnvironment(environmentOf(folder));
    m_server.setProgram(QStringLiteral("pulseaudio"));
    // With -n the default startup script is skipped, so only the modules listed here are loaded.
    // Sound played to the sink micsrc comes out of its monitor, which is remapped as the source
    // mic; that is how a test speaks into the microphone. The sink spk plays the part of the
    // speakers.
    m_server.setArguments(
        { QStringLiteral("--daemonize=no"), QStringLiteral("--system=false"), QStringLiteral("--exit-idle-time=-1"),
            QStringLiteral("--disallow-exit"), QStringLiteral("-n"), QStringLiteral("--use-pid-file=no"),
            QStringLiteral("--log-target=file:") + folder + QStringLiteral("/pulse.log"),
            QStringLiteral("--load=module-native-protocol-unix auth-anonymous=1 socket=") + folder
                + QStringLiteral("/native"),
            QStringLiteral("--load=module-null-sink sink_name=spk rate=44100"),
            QStringLiteral("--load=module-null-sink sink_name=micsrc rate=44100"),
            QStringLiteral("--load=module-remap-source master=micsrc.monitor source_name=mic") });
    m_server.start();
    if (!m_server.waitForStarted(5'000)) {
        *failure = QStringLiteral("pulseaudio did not start: ") + m_server.errorString();
        return false;
    }
    // A started process may not be listening yet, so pactl info is tried up to 100 times with 50
    // ms between tries. A server that has exited ends the wait early.
    for (int i = 0; i < 100; ++i) {
        QProcess info;
        info.setProcessEnvironment(environmentOf(folder));
        info.start(QStringLiteral("pactl"), { QStringLiteral("info") });
        if (info.waitForFinished(2'000) && info.exitStatus() == QProcess::NormalExit && info.exitCode() == 0) {
            // Needs a server that answers, hence its place here. A failure is reported by pactl as
            // a test failure and does not change the result of start.
            pactl({ QStringLiteral("set-default-sink"), QStringLiteral("spk") });
            pactl({ QStringLiteral("set-default-source"), QStringLiteral("mic") });
            return true;
        }
        if (m_server.state() == QProcess::NotRunning)
            break;
        QThread::msleep(50);
    }
    *failure = QStringLiteral("pulseaudio did not answer; its log:\n") + log();
    return false;
}

// SIGTERM lets the server shut down in order, while SIGKILL ends it as a crash would. The leading
// :: is needed because the parameter hides the function of the same name.
void PulseDaemon::stop(bool kill)
{
    if (m_server.state() == QProcess::NotRunning)
        return;
    ::kill(pid_t(m_server.processId()), kill ? SIGKILL : SIGTERM);
    m_server.waitForFinished(5'000);
}

bool PulseDaemon::running() const
{
    return m_server.state() != QProcess::NotRunning;
}

// A failure or timeout marks the test as failed without ending it, and whatever was printed is
// still returned.
QByteArray PulseDaemon::pactl(const QStringList &arguments)
{
    QProcess tool;
    tool.setProcessEnvironment(environmentOf(m_dir.path()));
    tool.start(QStringLiteral("pactl"), arguments);
    const bool finished = tool.waitForFinished(5'000);
    EXPECT_TRUE(finished && tool.exitCode() == 0)
        << "pactl " << arguments.join(u' ').toStdString() << ": " << tool.readAllStandardError().toStdString();
    return tool.readAllStandardOutput();
}

QProcess &PulseDaemon::play(const QString &wav, const QString &sink, const QString &client, int latencyMs)
{
    auto player = std::make_unique<QProcess>();
    player->setProcessEnvironment(environmentOf(m_dir.path()));
    player->start(QStringLiteral("paplay"),
        { QStringLiteral("-d"), sink, QStringLiteral("--latency-msec=%1").arg(latencyMs),
            QStringLiteral("--client-name=") + client, wav });
    EXPECT_TRUE(player->waitForStarted(5'000)) << "paplay";
    // The process is held by pointer, so the returned reference stays valid when later players are
    // added. Playback is still running on return.
    m_players.push_back(std::move(player));
    return *m_players.back();
}

QString PulseDaemon::tone(double frequency, double amplitude, int seconds)
{
    const QString path = m_dir.filePath(QStringLiteral("tone-%1-%2.wav").arg(frequency).arg(seconds));
    if (QFile::exists(path))
        return path;
    // Generates a 16-bit stereo sine at 44,100 Hz, the same rate as the two null sinks.
    QProcess sox;
    sox.start(QStringLiteral("sox"),
        { QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("44100"), QStringLiteral("-c"),
            QStringLiteral("2"), QStringLiteral("-b"), QStringLiteral("16"), path, QStringLiteral("synth"),
            QString::number(seconds), QStringLiteral("sine"), QString::number(frequency), QStringLiteral("vol"),
            QString::number(amplitude) });
    EXPECT_TRUE(sox.waitForFinished(10'000) && sox.exitCode() == 0) << sox.readAllStandardError().toStdString();
    return path;
}

QString PulseDaemon::log() const
{
    QFile file(m_dir.filePath(QStringLiteral("pulse.log")));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QStringLiteral("(no log)");
}

} // namespace tavoni::testing

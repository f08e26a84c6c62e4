/*
 * Runs the child recorder as a separate process, waits for its "recording" line, sends SIGTERM and
 * then reads the manifest it left, so the signal, the quit path and the saved state are tested
 * together.
 */
#include "host/recording/capture_manifest.h"
#include "tests/host/recording/recorder_fixture.h"

#include <QProcess>
#include <QTemporaryDir>

namespace {

using namespace tavoni;

TEST(TerminatedRecorder, FinishesTheRecordingOnSigtermAndExits)
{
    QTemporaryDir dir;
    const std::filesystem::path root = std::filesystem::path(dir.path().toStdString()) / "Documents";
    // The number 5 in hexadecimal, padded to 32 digits: 31 zeros and a 5.
    const QString id = QStringLiteral("%1").arg(5, 32, 16, QLatin1Char('0'));
    const std::filesystem::path capture = root / "audio_assets" / id.toStdString() / "capture.aac";
    std::filesystem::create_directories(root);

    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TAVONI_DATA_DIR"), QString::fromStdString(root.string()));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QStringLiteral(TAVONI_TERMINATED_CHILD_PATH), { id, QString::fromStdString(capture.string()) });
    ASSERT_TRUE(child.waitForStarted());
    // Data may arrive as part of a line, so it waits until a whole one is there, up to 10 seconds
    // for each wait.
    while (!child.canReadLine())
        ASSERT_TRUE(child.waitForReadyRead(10000)) << "the child never started recording";
    ASSERT_EQ(child.readLine().trimmed(), "recording");

    child.terminate();
    ASSERT_TRUE(child.waitForFinished(10000));
    // A process that dies of a signal reports CrashExit.
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << "the signal did not kill it";
    EXPECT_EQ(child.exitCode(), 0);
    const channels::EncodableValue manifest(readCaptureManifest(capture));
    EXPECT_EQ(manifest.stringAt(u"state"), u"completed");
}

} // namespace

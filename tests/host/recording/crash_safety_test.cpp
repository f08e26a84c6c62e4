/*
 * Kills a recording child process at random moments and checks what can be recovered from the
 * files it leaves. The child prints a line for each checkpoint, and the last complete line sets
 * the least that must survive. The capture is then recovered and decoded, and the manifest's
 * revision is compared with the reported one. Each round has its own folder and child, so no round
 * sees the files of another.
 */
#include "host/recording/capture_folder.h"
#include "host/recording/capture_manifest.h"
#include "host/recording/capture_recovery.h"
#include "tests/host/recording/capture_test_support.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>

#include <chrono>
#include <random>
#include <thread>

namespace {

using namespace tavoni;
using namespace tavoni::testing;

struct Checkpoint
{
    std::uint64_t samples = 0;
    std::int64_t revision = 0;
};

/// The last checkpoint the child reported in full (a line cut off by the kill does not count).
Checkpoint lastCheckpoint(const QByteArray &output)
{
    // Revision 0 stands for no complete report, which the test rules out before it relies on the
    // numbers.
    Checkpoint last;
    for (const QByteArray &line : output.split('\n')) {
        const QList<QByteArray> words = line.split(' ');
        // The search with the newline rejects an unfinished last line: "checkpoint 44100 1" may be
        // the start of revision 12.
        if (words.size() == 3 && words[0] == "checkpoint" && output.contains(line + '\n'))
            last = { words[1].toULongLong(), words[2].toLongLong() };
    }
    return last;
}

TEST(CrashSafety, AKilledRecordingKeepsEverythingUpToItsLastCheckpoint)
{
    const unsigned seed = std::random_device {}();
    // The seed differs on every run, so a failure has to show it for the same delays to be drawn
    // again.
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> delayMs(0, 250);

    for (int round = 0; round < 24; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        QTemporaryDir dir;
        const std::filesystem::path capture = std::filesystem::path(dir.path().toStdString()) / "capture.aac";

        QProcess child;
        child.start(QStringLiteral(TAVONI_CRASH_CHILD_PATH), { QString::fromStdString(capture.string()) });
        ASSERT_TRUE(child.waitForStarted());
        QByteArray output;
        // Waits for the first full line, so that at least one checkpoint exists before the kill.
        while (!output.contains('\n') && child.waitForReadyRead(10'000))
            output += child.readAllStandardOutput();
        ASSERT_TRUE(output.startsWith("checkpoint"))
            << output.toStdString() << child.readAllStandardError().toStdString();

        // The random delay moves the kill to different points of the child's writing.
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs(random)));
        child.kill();
        ASSERT_TRUE(child.waitForFinished(10'000));
        // Lines printed before the kill may still be in the pipe; missing them would set the
        // expectation too low.
        output += child.readAllStandardOutput();
        ASSERT_FALSE(output.contains("done")) << "the child finished before it was killed";
        const Checkpoint last = lastCheckpoint(output);
        ASSERT_GT(last.revision, 0);

        // Everything the child reported is in a playable salvage, short of the encoder's look-ahead.
        const CaptureRecovery recovery = recoverCapture(capture);
        // Two frames of 1,024 samples may be missing. With 44,100 samples reported, 42 frames pass
        // (45,056) and 41 do not (44,032).
        EXPECT_GE(recovery.frames * 1024 + 2048, last.samples);
        const DecodedCapture decoded = decodeCapture(recovery.recoveredPath.empty() ? capture : recovery.recoveredPath);
        EXPECT_EQ(decoded.packets, std::int64_t(recovery.frames));
        EXPECT_EQ(decoded.failedPackets, 0);

        // The manifest is a complete version: the last reported one or the one being written at the kill.
        const channels::EncodableValue manifest(readCaptureManifest(capture));
        // A manifest without a revision gives -1, which fails the next check.
        const std::int64_t revision = manifest.intAt(u"revision").value_or(-1);
        EXPECT_GE(revision, last.revision);
        // The child may be killed after it replaced the manifest and before it reported that:
        // after a reported 5, both 5 and 6 are right.
        EXPECT_LE(revision, last.revision + 1);
    }
}

} // namespace

/*
 * Checks the hashing of a file in blocks against known digests, its cooperation with the event
 * loop, and its errors. Files are written to a temporary folder, and each asynchronous hash is run
 * to its end by test::await, which hands back the digest or rethrows the failure.
 */
#include "platform/async/next_turn.h"
#include "platform/crypto/sha256_file.h"
#include "tests/support/event_loop.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <stdexcept>

namespace tavoni::crypto {
namespace {

const QString kMillionAs = QStringLiteral("cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");

class Sha256FileTest : public ::testing::Test
{
protected:
    // Each call makes a new file, f1.bin, then f2.bin, so earlier paths keep their content. The
    // local QFile closes on return, which flushes the bytes before the path is hashed.
    QString written(const QByteArray &content)
    {
        const QString path = dir.filePath(QStringLiteral("f%1.bin").arg(++files));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return path;
    }

    QTemporaryDir dir;
    int files = 0;
};

TEST_F(Sha256FileTest, aFileHashesToItsKnownDigestWhateverTheBlockSize)
{
    const struct
    {
        const char *name;
        QByteArray content;
        QString digest;
    } cases[] = {
        { "empty", QByteArray(), QStringLiteral("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855") },
        { "abc", QByteArrayLiteral("abc"),
            QStringLiteral("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad") },
        { "a million a's", QByteArray(1000000, 'a'), kMillionAs },
    };
    for (const auto &c : cases) {
        EXPECT_EQ(sha256Hex(c.content), c.digest) << c.name;
        const QString path = written(c.content);
        for (const qint64 block : { qint64(1), qint64(7), qint64(65536), sha256BlockBytes }) {
            // Tiny blocks are tried on the short contents only, as a million bytes would take a
            // million reads of one byte. In blocks of 65536 that content takes 15 full blocks and
            // a last one of 16960 bytes.
            if (block < 1000 && c.content.size() > 100)
                continue;
            EXPECT_EQ(test::await(sha256HexOfFile(path, {}, block)), c.digest) << c.name << ", blocks of " << block;
        }
    }
}

TEST_F(Sha256FileTest, theLoopTurnsBetweenBlocksAndACancelCheckStopsTheHashing)
{
    const QString path = written(QByteArray(10 * 1000, 'x'));
    int checks = 0;
    bool turned = false;
    bool turnedBeforeSecondBlock = false;
    // Posted before the hashing starts, this runs only when the loop turns, so finding it done at
    // the second check proves that the hashing yielded in between.
    async::postToNextTurn([&] { turned = true; });
    const CancelCheck check = [&] {
        ++checks;
        if (checks == 2)
            turnedBeforeSecondBlock = turned;
        if (checks == 3)
            throw std::runtime_error("cancelled");
    };
    EXPECT_THROW(test::await(sha256HexOfFile(path, check, 1000)), std::runtime_error);
    EXPECT_EQ(checks, 3) << "no block is read once the check has thrown";
    EXPECT_TRUE(turnedBeforeSecondBlock);

    // Three bytes fit in one block of 1000, so this passes only if the check is still called a
    // third time and its exception reaches the caller.
    int finalChecks = 0;
    const QString small = written(QByteArrayLiteral("abc"));
    EXPECT_THROW(test::await(sha256HexOfFile(
                     small,
                     [&] {
                         if (++finalChecks == 3)
                             throw std::runtime_error("cancelled");
                     },
                     1000)),
        std::runtime_error)
        << "a cancel while the last block was read still stops the answer";
}

TEST_F(Sha256FileTest, aMissingFileIsAReadError)
{
    const QString missing = dir.filePath(QStringLiteral("none.bin"));
    // A try block instead of EXPECT_THROW gives access to the path in the error.
    try {
        test::await(sha256HexOfFile(missing));
        ADD_FAILURE() << "no failure";
    } catch (const FileReadError &error) {
        EXPECT_EQ(error.path(), missing);
    }
}

} // namespace
} // namespace tavoni::crypto

/*
 * Covers the JSON manifest kept beside a capture: the conversion between channel values and JSON,
 * and the writing and reading of the file. A snapshot goes through encodableToJson() semantics
 * into a pending file that is gone once the manifest is in place, and must read back equal. The
 * later tests plant half-written files, links, oversized text and numbers out of range, then check
 * both the error and what is left on disk.
 */
#include "host/recording/capture_manifest.h"

#include "host/recording/audio_error.h"
#include "host/recording/capture_folder.h"
#include "host/recording/encodable_json.h"
#include "tests/host/recording/capture_test_support.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <cmath>
#include <sys/stat.h>

namespace {

using namespace tavoni;
using namespace tavoni::testing;
using channels::EncodableList;
using channels::EncodableMap;
using channels::EncodableValue;

// Mixes text, booleans, an integer, a null and a nested map, so one round trip covers each of
// these. The revision is the only difference between two snapshots and tells which write is on
// disk.
EncodableMap snapshot(std::int64_t revision)
{
    EncodableMap input;
    input[EncodableValue("kind")] = EncodableValue("system");
    input[EncodableValue("includeMicrophone")] = EncodableValue(true);
    EncodableMap map;
    map[EncodableValue("sessionId")] = EncodableValue("s1");
    map[EncodableValue("state")] = EncodableValue("recording");
    map[EncodableValue("revision")] = EncodableValue(revision);
    // A null entry has to survive as a key with a null value; dropping it would make the map that
    // is read back unequal.
    map[EncodableValue("recoveryPath")] = EncodableValue();
    map[EncodableValue("userPaused")] = EncodableValue(false);
    map[EncodableValue("startedAt")] = EncodableValue("2025-03-04T01:02:03.045Z");
    map[EncodableValue("error")] = EncodableValue("선택한 입력에서 음성 프레임이 들어오지 않습니다.");
    map[EncodableValue("input")] = EncodableValue(input);
    return map;
}

class CaptureManifest : public ::testing::Test
{
protected:
    // The audio file itself is not created in these tests; the path only serves to derive the
    // manifest names.
    std::filesystem::path capture() const { return std::filesystem::path(m_dir.path().toStdString()) / "capture.aac"; }

    // An empty result means the manifest was read. The exception type is lost, so tests that care
    // about it catch the exception themselves.
    std::string readFailure() const
    {
        try {
            readCaptureManifest(capture());
        } catch (const std::exception &error) {
            return error.what();
        }
        return {};
    }

    QTemporaryDir m_dir;
};

TEST(ManifestJson, MapsChannelValuesToJsonAndBack)
{
    // The way back can lose detail: 3.7 is written in full but read as 3, and -3.7 as -3, which is
    // truncation toward zero, since rounding down would give -4. The large integer is 2^53 + 1,
    // which a double cannot hold, so it survives only if it stays an integer throughout.
    // Not-a-number, byte lists and double lists have no counterpart here and become null.
    const struct
    {
        const char *name;
        EncodableValue value;
        const char *json;
        EncodableValue readBack;
    } cases[] = {
        { "null", EncodableValue(), "null", EncodableValue() },
        { "true", EncodableValue(true), "true", EncodableValue(true) },
        { "an int32", EncodableValue(std::int32_t(-7)), "-7", EncodableValue(std::int64_t(-7)) },
        { "a large int64", EncodableValue(std::int64_t(9'007'199'254'740'993)), "9007199254740993",
            EncodableValue(std::int64_t(9'007'199'254'740'993)) },
        { "a whole double", EncodableValue(3.0), "3", EncodableValue(std::int64_t(3)) },
        { "a fraction", EncodableValue(3.7), "3.7", EncodableValue(std::int64_t(3)) },
        { "a negative fraction", EncodableValue(-3.7), "-3.7", EncodableValue(std::int64_t(-3)) },
        { "a double that is not a number", EncodableValue(std::nan("")), "null", EncodableValue() },
        { "Korean text", EncodableValue("녹음 중"), "\"녹음 중\"", EncodableValue("녹음 중") },
        { "a list", EncodableValue(EncodableList { EncodableValue(1), EncodableValue("a") }), "[1,\"a\"]",
            EncodableValue(EncodableList { EncodableValue(1), EncodableValue("a") }) },
        { "bytes", EncodableValue(std::vector<std::uint8_t> { 1, 2 }), "null", EncodableValue() },
        { "doubles", EncodableValue(std::vector<double> { 1.5 }), "null", EncodableValue() },
    };
    for (const auto &c : cases) {
        const QJsonValue json = encodableToJson(c.value);
        // The value is wrapped in an array because a QJsonDocument holds an array or an object at
        // its top, not a bare value. The expected text gets the same brackets.
        const QByteArray text = QJsonDocument(QJsonArray { json }).toJson(QJsonDocument::Compact);
        EXPECT_EQ(text, QByteArray("[") + c.json + "]") << c.name;
        const QJsonValue parsed = QJsonDocument::fromJson(text).array().at(0);
        EXPECT_EQ(jsonToEncodable(parsed), c.readBack) << c.name;
    }

    // JSON object keys are strings, so a map with a number as key throws instead of turning into
    // null as the byte list does.
    EncodableMap numberKeyed;
    numberKeyed[EncodableValue(1)] = EncodableValue("one");
    EXPECT_THROW(encodableToJson(EncodableValue(numberKeyed)), std::invalid_argument);
}

TEST_F(CaptureManifest, WritesASnapshotThatReadsBackAsIs)
{
    writeCaptureManifest(capture(), snapshot(5));
    const QByteArray text = readBytes(manifestPathOf(capture()));
    // The file must start directly with JSON, without a UTF-8 byte order mark, and stay on one
    // line.
    EXPECT_FALSE(text.startsWith("\xEF\xBB\xBF"));
    EXPECT_FALSE(text.contains('\n'));
    EXPECT_EQ(readCaptureManifest(capture()), snapshot(5));
    EXPECT_FALSE(std::filesystem::exists(pendingManifestPathOf(capture())));

    struct stat info
    {
    };
    ASSERT_EQ(::stat(manifestPathOf(capture()).c_str(), &info), 0);
    // The mask removes the file type bits from st_mode. What remains must be read and write for
    // the owner and nothing for others.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // A second write must replace the manifest that already exists, not just create a first one.
    writeCaptureManifest(capture(), snapshot(6));
    EXPECT_EQ(readCaptureManifest(capture()), snapshot(6));
}

TEST_F(CaptureManifest, ReplacesALeftoverPendingFileButNeverWritesThroughALink)
{
    // This is what a write interrupted halfway would leave behind. It must not block the next
    // write or end up in the manifest.
    writeBytes(pendingManifestPathOf(capture()), "{\"half\":");
    writeCaptureManifest(capture(), snapshot(2));
    EXPECT_EQ(readCaptureManifest(capture()), snapshot(2));
    EXPECT_FALSE(std::filesystem::exists(pendingManifestPathOf(capture())));

    const std::filesystem::path target = capture().parent_path() / "elsewhere.txt";
    writeBytes(target, "keep me");
    // Writing to the pending name as it stands would follow this link and overwrite the target.
    std::filesystem::create_symlink(target, pendingManifestPathOf(capture()));
    try {
        writeCaptureManifest(capture(), snapshot(3));
        ADD_FAILURE() << "wrote through a link";
    } catch (const std::runtime_error &error) {
        EXPECT_STREQ(error.what(), "녹음 상태 임시 파일이 올바르지 않습니다.");
    }
    // is_symlink looks at the link itself, so this shows that the refused write did not remove it.
    // The manifest below still holds revision 2, untouched by the failed write of revision 3.
    EXPECT_TRUE(std::filesystem::is_symlink(pendingManifestPathOf(capture())));
    EXPECT_EQ(readBytes(target), "keep me");
    EXPECT_EQ(readCaptureManifest(capture()), snapshot(2));
}

TEST_F(CaptureManifest, RefusesManifestsThatAreNotOurs)
{
    const std::string invalid = "녹음 상태 파일이 올바르지 않습니다.";
    // Builds valid JSON of an exact byte count. The opening takes 8 bytes and the closing 2, so a
    // size of 65,536 gets 65,526 filler characters. Only the length can then decide the outcome.
    const auto padded = [](qsizetype size) {
        QByteArray text = "{\"pad\":\"";
        text += QByteArray(size - text.size() - 2, 'x');
        text += "\"}";
        return text;
    };
    // The last number is 2^63, one more than the largest int64, so the range check has to be exact
    // at its edge. Unknown keys are accepted.
    const struct
    {
        const char *name;
        QByteArray text;
        std::string failure;
    } cases[] = {
        { "exactly 64 KiB", padded(65'536), "" },
        { "one byte more", padded(65'537), invalid },
        { "extra keys", "{\"revision\":1,\"somethingNew\":[1,2]}", "" },
        { "a JSON array", "[1,2,3]", invalid },
        { "a number beyond the int64 range", "{\"revision\":1e300}", invalid },
        { "a number just past the int64 range", "{\"revision\":9223372036854775808}", invalid },
    };
    for (const auto &c : cases) {
        writeBytes(manifestPathOf(capture()), c.text);
        EXPECT_EQ(readFailure(), c.failure) << c.name;
    }

    // Text that breaks off is reported as an AudioError with a code, so this case checks the type
    // instead of the message.
    writeBytes(manifestPathOf(capture()), "{\"revision\":");
    try {
        readCaptureManifest(capture());
        ADD_FAILURE() << "invalid JSON was read";
    } catch (const AudioError &error) {
        EXPECT_EQ(error.code(), AudioErrorCode::IoError);
    }

    // The removal serves twice: it sets up the missing-file case, which has its own exception
    // type, and frees the name for the link created below.
    std::filesystem::remove(manifestPathOf(capture()));
    EXPECT_THROW(readCaptureManifest(capture()), std::filesystem::filesystem_error);

    const std::filesystem::path real = capture().parent_path() / "real.json";
    // The target holds a valid manifest, so the refusal can only come from the link.
    writeBytes(real, "{\"revision\":1}");
    std::filesystem::create_symlink(real, manifestPathOf(capture()));
    EXPECT_EQ(readFailure(), invalid);
}

} // namespace

/*
 * Tests the app's clients for audio extraction and PDF page counts against a fake host, and the
 * media duration probe against real files. For the clients a MessengerPair joins both ends of a
 * channel: the service sends from the app end, FakeHost records the call at the host end, and its
 * reply becomes a path, a count, an empty result or an exception. Progress runs the other way,
 * from host to app, and is matched to its request by id. The probe tests write WAV files, a FIFO
 * and plain text into a temporary folder, or encode streams with the ffmpeg tool.
 */
#include "app/core/format_error.h"
#include "app/services/upload/audio_extract_service.h"
#include "app/services/upload/media_duration_probe.h"
#include "app/services/upload/pdf_info_service.h"
#include "platform/channels/method_channel.h"
#include "tests/support/event_loop.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>

#include <sys/stat.h>

#include <cmath>
#include <limits>
#include <optional>
#include <vector>

namespace tavoni {
namespace {

using channels::EncodableMap;
using channels::EncodableValue;
using channels::MethodCall;
using channels::MethodResult;

const QString kExtractChannel = QStringLiteral("com.tavoni.app/audio_extract");
const QString kPdfChannel = QStringLiteral("com.tavoni.app/pdf_info");

// Lets a test write a channel map as a braced list of names and values. The names become QString
// keys, so the result can be compared directly with the arguments a service sent.
EncodableValue map(std::initializer_list<std::pair<const char *, EncodableValue>> entries)
{
    EncodableMap out;
    for (const auto &[key, value] : entries)
        out.emplace(EncodableValue(QString::fromUtf8(key)), value);
    return out;
}

/// The host's end of one channel: keeps every call it is sent, and answers each as the test says.
class FakeHost
{
public:
    using Answer = std::function<void(const MethodCall &, MethodResult)>;

    // Without an answer function the result is stored in pending, so the request stays open until
    // the test completes it by hand. The handler captures this, which ties it to the lifetime of
    // the FakeHost.
    FakeHost(channels::Messenger &hostEnd, QString channel, Answer answer = {})
        : m_channel(hostEnd, std::move(channel))
    {
        m_channel.setMethodCallHandler([this, answer](const MethodCall &call, MethodResult result) {
            calls.push_back(call);
            if (answer)
                answer(call, result);
            else
                pending.push_back(result);
        });
    }
    // Takes the handler off the channel before the members go, since it would otherwise still
    // point at this object's calls and pending.
    ~FakeHost() { m_channel.setMethodCallHandler({}); }

    /// Calls `method` on the app's end of the channel and waits for its answer.
    channels::MethodReply callApp(const QString &method, EncodableValue arguments)
    {
        return test::await(m_channel.invoke(method, std::move(arguments)));
    }

    // Both lists keep the order of arrival, so with one service pending[0] belongs to request 1
    // and pending[1] to request 2.
    std::vector<MethodCall> calls;
    std::vector<MethodResult> pending;

private:
    channels::MethodChannel m_channel;
};

TEST(AudioExtractService, asksTheHostWithPathsAndANewRequestIdAndAnswersTheHostsPath)
{
    // Declared before the host and the service, so it is destroyed after them and both ends stay
    // valid while they are in use.
    channels::MessengerPair pair;
    // The host echoes the outputPath it was sent, so the path that comes back also shows that the
    // argument reached it.
    FakeHost host(pair.host(), kExtractChannel,
        [](const MethodCall &call, MethodResult result) { result.success(call.arguments[u"outputPath"]); });
    AudioExtractService service(&pair.app());

    EXPECT_EQ(test::await(service.extractAudio(QStringLiteral("/docs/v_audio.m4a"), QStringLiteral("/docs/v.mp4"))),
        QStringLiteral("/docs/v_audio.m4a"));
    EXPECT_EQ(test::await(service.extractAudio(QStringLiteral("/docs/w_audio.m4a"), QStringLiteral("/docs/w.mov"))),
        QStringLiteral("/docs/w_audio.m4a"));

    ASSERT_EQ(host.calls.size(), 2u);
    EXPECT_EQ(host.calls[0].method, QStringLiteral("extractAudio"));
    // The output path is the first parameter of extractAudio and the video path the second;
    // comparing the whole map by name catches a swap. Ids start at 1 in a new service.
    EXPECT_EQ(host.calls[0].arguments,
        map({ { "videoPath", QStringLiteral("/docs/v.mp4") }, { "outputPath", QStringLiteral("/docs/v_audio.m4a") },
            { "requestId", 1 } }));
    EXPECT_EQ(host.calls[1].arguments[u"requestId"].toInt(), 2);
}

TEST(AudioExtractService, everyRefusalOfTheHostIsNoPathAndAnAnswerOfAnotherTypeFails)
{
    // When fails is set the path is not looked at, since a FormatError is expected instead. The
    // first three cases give no path, and the number 7 is the one reply that throws.
    const struct
    {
        const char *name;
        std::function<void(MethodResult)> answer;
        std::optional<QString> path;
        bool fails;
    } cases[] = {
        { "a host error",
            [](MethodResult r) { r.error(QStringLiteral("AUDIO_EXTRACT_FAILED"), QStringLiteral("실패")); },
            std::nullopt, false },
        { "no extraction on this host", [](MethodResult r) { r.notImplemented(); }, std::nullopt, false },
        { "nothing answered", [](MethodResult r) { r.success(); }, std::nullopt, false },
        { "a path", [](MethodResult r) { r.success(QStringLiteral("/docs/a.m4a")); }, QStringLiteral("/docs/a.m4a"),
            false },
        { "a number", [](MethodResult r) { r.success(7); }, std::nullopt, true },
    };
    for (const auto &c : cases) {
        channels::MessengerPair pair;
        FakeHost host(pair.host(), kExtractChannel, [&](const MethodCall &, MethodResult r) { c.answer(r); });
        AudioExtractService service(&pair.app());
        auto task = service.extractAudio(QStringLiteral("/docs/a.m4a"), QStringLiteral("/docs/a.mp4"));
        if (c.fails)
            EXPECT_THROW(test::await(std::move(task)), FormatError) << c.name;
        else
            EXPECT_EQ(test::await(std::move(task)), c.path) << c.name;
    }

    // No FakeHost is attached to this pair, so the request meets no handler at all. That has to
    // end as no path, just like the null messenger below, instead of waiting forever.
    channels::MessengerPair unserved;
    AudioExtractService service(&unserved.app());
    EXPECT_EQ(test::await(service.extractAudio(QStringLiteral("/a.m4a"), QStringLiteral("/a.mp4"))), std::nullopt);
    AudioExtractService withoutHost(nullptr);
    EXPECT_EQ(test::await(withoutHost.extractAudio(QStringLiteral("/a.m4a"), QStringLiteral("/a.mp4"))), std::nullopt);
}

TEST(AudioExtractService, theHostsProgressReachesTheCallbackOfItsOwnRequestClampedAndOnlyWhileItRuns)
{
    channels::MessengerPair pair;
    // Given no answer function, so both extractions stay open while progress is sent.
    FakeHost host(pair.host(), kExtractChannel);
    AudioExtractService service(&pair.app());
    // The callbacks hold these vectors by reference, so they are declared before the tasks that
    // write to them.
    std::vector<double> first, second;
    auto firstTask = service.extractAudio(
        QStringLiteral("/1.m4a"), QStringLiteral("/1.mp4"), [&](double p) { first.push_back(p); });
    auto secondTask = service.extractAudio(
        QStringLiteral("/2.m4a"), QStringLiteral("/2.mp4"), [&](double p) { second.push_back(p); });
    // Progress may be sent only once both requests have reached the host; before that, ids 1 and 2
    // would not be known to be running there.
    ASSERT_TRUE(test::spinUntil([&] { return host.pending.size() == 2; }));

    const auto progress = [&](EncodableValue arguments) {
        const channels::MethodReply reply = host.callApp(QStringLiteral("progress"), std::move(arguments));
        // Every call the host makes is answered, and with nothing.
        EXPECT_TRUE(reply.isSuccess());
        EXPECT_TRUE(reply.value().isNull());
    };
    // Request 2 is reported first, so the value must find its callback by id and not by the order
    // of the calls.
    progress(map({ { "requestId", 2 }, { "progress", 0.25 } }));
    // Finite values outside the range from 0 to 1 are clamped and still delivered: 1.7 arrives as
    // 1.0 and the -0.5 after it as 0.0.
    progress(map({ { "requestId", 1 }, { "progress", 1.7 } }));
    progress(map({ { "requestId", 1 }, { "progress", -0.5 } }));
    // A 64-bit id and a whole-number progress are accepted as well, which gives the third entry of
    // first, 1.0.
    progress(map({ { "requestId", std::int64_t(1) }, { "progress", 1 } }));
    // NaN and infinity are dropped rather than clamped. Had infinity been clamped to 1.0, first
    // would hold a fourth entry.
    progress(map({ { "requestId", 1 }, { "progress", std::numeric_limits<double>::quiet_NaN() } }));
    progress(map({ { "requestId", 1 }, { "progress", std::numeric_limits<double>::infinity() } }));
    progress(map({ { "requestId", 1 }, { "progress", QStringLiteral("0.5") } }));
    // An id that is not running, a map without an id and arguments that are no map reach neither
    // callback, yet each call is still answered with an empty success.
    progress(map({ { "requestId", 9 }, { "progress", 0.5 } }));
    progress(map({ { "progress", 0.5 } }));
    progress(EncodableValue(0.5));
    const channels::MethodReply other = host.callApp(QStringLiteral("cancel"), map({ { "requestId", 1 } }));
    EXPECT_TRUE(other.isSuccess() && other.value().isNull());

    host.pending[0].success(QStringLiteral("/1.m4a"));
    EXPECT_EQ(test::await(std::move(firstTask)), QStringLiteral("/1.m4a"));
    // Request 1 has its answer by now, so 0.9 is dropped although request 2 is still running. The
    // same is tried for request 2 once it has ended.
    progress(map({ { "requestId", 1 }, { "progress", 0.9 } }));
    host.pending[1].success(QStringLiteral("/2.m4a"));
    EXPECT_EQ(test::await(std::move(secondTask)), QStringLiteral("/2.m4a"));
    progress(map({ { "requestId", 2 }, { "progress", 0.9 } }));

    // Of all the values sent, 1.7, -0.5 and the integer 1 reach the first callback, and 0.25 alone
    // reaches the second.
    EXPECT_EQ(first, (std::vector<double> { 1.0, 0.0, 1.0 }));
    EXPECT_EQ(second, (std::vector<double> { 0.25 }));
}

TEST(PdfInfoService, theHostsCountIsThePageCountAndAnythingButAWholeCountAboveZeroIsNone)
{
    // Zero, negative, empty and error replies mean no count, while a reply of another type throws,
    // even 12.0, whose value is whole. The wide count of 3,000,000,000 is beyond the 32-bit limit
    // of 2,147,483,647, so it fails if the count is narrowed on the way.
    const struct
    {
        const char *name;
        std::function<void(MethodResult)> answer;
        std::optional<std::int64_t> pages;
        bool malformed;
    } cases[] = {
        { "a count", [](MethodResult r) { r.success(std::int32_t(12)); }, 12, false },
        { "a wide count", [](MethodResult r) { r.success(std::int64_t(3'000'000'000)); }, 3'000'000'000, false },
        { "one page", [](MethodResult r) { r.success(1); }, 1, false },
        { "no page", [](MethodResult r) { r.success(0); }, std::nullopt, false },
        { "a negative count", [](MethodResult r) { r.success(-1); }, std::nullopt, false },
        { "nothing", [](MethodResult r) { r.success(); }, std::nullopt, false },
        { "a host error", [](MethodResult r) { r.error(QStringLiteral("PDF_ERROR")); }, std::nullopt, false },
        { "a text", [](MethodResult r) { r.success(QStringLiteral("12")); }, std::nullopt, true },
        { "a real number", [](MethodResult r) { r.success(12.0); }, std::nullopt, true },
    };
    for (const auto &c : cases) {
        channels::MessengerPair pair;
        FakeHost host(pair.host(), kPdfChannel, [&](const MethodCall &, MethodResult r) { c.answer(r); });
        PdfInfoService service(&pair.app());
        auto task = service.pageCount(QStringLiteral("/docs/book.pdf"));
        if (c.malformed) {
            EXPECT_THROW(test::await(std::move(task)), FormatError) << c.name;
        } else {
            EXPECT_EQ(test::await(std::move(task)), c.pages) << c.name;
        }
        // One call is expected in every case, so a refusal or a malformed reply must not make the
        // service ask again.
        ASSERT_EQ(host.calls.size(), 1u) << c.name;
        EXPECT_EQ(host.calls[0].method, QStringLiteral("pageCount"));
        EXPECT_EQ(host.calls[0].arguments, map({ { "path", QStringLiteral("/docs/book.pdf") } }));
    }
}

// Three ways of having no page counter must throw the same exception: no handler on the channel, a
// handler that replies notImplemented, and no messenger. An error or empty reply gives no count
// instead, so callers can tell the two situations apart.
TEST(PdfInfoService, aHostWithoutAPageCounterIsUnsupportedNotAnUnreadableDocument)
{
    channels::MessengerPair unserved;
    PdfInfoService service(&unserved.app());
    EXPECT_THROW(test::await(service.pageCount(QStringLiteral("/docs/book.pdf"))), PdfInfoUnsupportedException);

    channels::MessengerPair refusing;
    FakeHost host(refusing.host(), kPdfChannel, [](const MethodCall &, MethodResult r) { r.notImplemented(); });
    PdfInfoService refused(&refusing.app());
    EXPECT_THROW(test::await(refused.pageCount(QStringLiteral("/docs/book.pdf"))), PdfInfoUnsupportedException);

    PdfInfoService withoutHost(nullptr);
    EXPECT_THROW(test::await(withoutHost.pageCount(QStringLiteral("/docs/book.pdf"))), PdfInfoUnsupportedException);
}

/// A mono 16-bit PCM WAV file of `samples` samples of silence at `rate` Hz.
void writeWav(const QString &path, quint32 rate, quint32 samples)
{
    // Each sample takes two bytes, so 12000 samples make 24000 bytes of data.
    const quint32 dataBytes = samples * 2;
    QByteArray bytes;
    // WAV stores its numbers in little-endian order, so they are converted before their bytes are
    // appended; on a big-endian machine the header would otherwise be unreadable.
    const auto u32 = [&](quint32 v) {
        const quint32 le = qToLittleEndian(v);
        bytes.append(reinterpret_cast<const char *>(&le), 4);
    };
    const auto u16 = [&](quint16 v) {
        const quint16 le = qToLittleEndian(v);
        bytes.append(reinterpret_cast<const char *>(&le), 2);
    };
    bytes.append("RIFF");
    // The RIFF size leaves out its own eight leading bytes. The 36 is 4 for "WAVE", 24 for the
    // format chunk with its header and 8 for the data header, so 12000 samples give 24036.
    u32(36 + dataBytes);
    bytes.append("WAVEfmt ");
    u32(16);
    u16(1); // PCM
    u16(1); // mono
    u32(rate);
    // Bytes per second, then bytes per sample frame, then bits per sample. At 8000 Hz that is
    // 16000, 2 and 16, and these must agree with the size of the data for the length to come out
    // right.
    u32(rate * 2);
    u16(2);
    u16(16);
    bytes.append("data");
    u32(dataBytes);
    bytes.append(QByteArray(dataBytes, '\0'));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

TEST(MediaDurationProbe, readsThePlayingLengthToTheMillisecondAndNoneForAnythingUnplayable)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // 12000 samples at 8000 Hz last 1.5 s. The extra 7 in the next file add 0.875 ms, which is cut
    // off and not rounded up to 1.501. The 4 samples of the third last 0.5 ms, which leaves no
    // whole millisecond and therefore no length.
    writeWav(dir.filePath(QStringLiteral("one-and-a-half.wav")), 8000, 12000);
    writeWav(dir.filePath(QStringLiteral("truncated.wav")), 8000, 12007); // 1.500875 s
    writeWav(dir.filePath(QStringLiteral("half-a-millisecond.wav")), 8000, 4);
    {
        // The inner block closes the file, so its text is written out before the probe opens it.
        QFile text(dir.filePath(QStringLiteral("notes.mp3")));
        ASSERT_TRUE(text.open(QIODevice::WriteOnly));
        text.write("these are lecture notes, not sound\n");
    }
    // A reader of a FIFO waits for a writer forever; the probe must not even open one.
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath(QStringLiteral("pipe.wav"))).constData(), 0600), 0);

    const struct
    {
        const char *file;
        std::optional<double> seconds;
    } cases[] = {
        { "one-and-a-half.wav", 1.5 }, { "truncated.wav", 1.5 }, { "half-a-millisecond.wav", std::nullopt },
        { "notes.mp3", std::nullopt }, { "missing.wav", std::nullopt }, { "pipe.wav", std::nullopt },
        { "", std::nullopt }, // the folder itself
    };
    for (const auto &c : cases)
        EXPECT_EQ(test::await(extractAudioDurationSeconds(dir.filePath(QString::fromUtf8(c.file)))), c.seconds)
            << c.file;
}

TEST(MediaDurationProbe, tellsSoundFromFilesThatAreNoneAndFromFilesItCouldNotRead)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    writeWav(dir.filePath(QStringLiteral("one-and-a-half.wav")), 8000, 12000);
    writeWav(dir.filePath(QStringLiteral("half-a-millisecond.wav")), 8000, 4);
    {
        QFile text(dir.filePath(QStringLiteral("notes.mp3")));
        ASSERT_TRUE(text.open(QIODevice::WriteOnly));
        text.write("these are lecture notes, not sound\n");
        // Opening for writing creates the file, and nothing is written, so it stays at zero bytes.
        QFile empty(dir.filePath(QStringLiteral("empty.m4a")));
        ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    }
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath(QStringLiteral("pipe.wav"))).constData(), 0600), 0);

    using Kind = MediaReading::Kind;
    const struct
    {
        const char *file;
        Kind kind;
        std::optional<double> seconds;
    } cases[] = {
        { "one-and-a-half.wav", Kind::media, 1.5 },
        // Sound so short that its length rounds to nothing is still sound, and too short.
        { "half-a-millisecond.wav", Kind::media, 0.0 }, { "notes.mp3", Kind::notMedia, std::nullopt },
        { "empty.m4a", Kind::notMedia, std::nullopt },
        // What the demuxer never opened says nothing about the file: the import judges it.
        { "missing.wav", Kind::unread, std::nullopt }, { "pipe.wav", Kind::unread, std::nullopt },
        { "", Kind::unread, std::nullopt }, // the folder itself
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        // Unlike extractAudioDurationSeconds, this reading says why a length is absent. The
        // half-millisecond file gives media with 0.0 here, where the other function gives no
        // value.
        const MediaReading reading = test::await(readMediaFile(dir.filePath(QString::fromUtf8(c.file))));
        EXPECT_EQ(reading.kind, c.kind);
        EXPECT_EQ(reading.seconds, c.seconds);
    }
}

// A lecture that starts quiet: the first packets carry almost nothing, so a length guessed from their bitrate is many
// times too long. Raw streams without an index are measured by what they hold.
TEST(MediaDurationProbe, aRawStreamThatStartsQuietIsMeasuredByItsPacketsNotGuessedFromItsBitrate)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Neither output carries a total length: adts is a bare sequence of AAC frames, and turning
    // off write_xing leaves out the MP3 header that would hold the frame count.
    const struct
    {
        const char *file;
        QStringList encoding;
    } cases[] = {
        { "capture.aac", { "-c:a", "aac", "-b:a", "128k", "-f", "adts" } },
        { "lecture.mp3", { "-c:a", "libmp3lame", "-q:a", "4", "-write_xing", "0" } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        const QString path = dir.filePath(QString::fromUtf8(c.file));
        QProcess tool;
        // Joins 20 s of silence and 26 s of a 440 Hz tone, 46 s in all. The encoding options stand
        // right before the path because ffmpeg applies output options to the file that follows
        // them. The tool has to be on the search path for this test to pass.
        tool.start(QStringLiteral("ffmpeg"),
            QStringList { "-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                "anullsrc=r=44100:cl=mono:d=20", "-f", "lavfi", "-i",
                "sine=frequency=440:sample_rate=44100:duration=26", "-filter_complex", "[0][1]concat=n=2:v=0:a=1" }
                + c.encoding + QStringList { path });
        ASSERT_TRUE(tool.waitForFinished(60'000) && tool.exitCode() == 0) << tool.readAllStandardError().constData();

        const std::optional<double> seconds = test::await(extractAudioDurationSeconds(path));
        // Stops the test here when there is no length, since the next check dereferences the
        // optional.
        ASSERT_TRUE(seconds.has_value());
        // The encoder's lead-in and the last padded frame add a few hundredths.
        EXPECT_NEAR(*seconds, 46.0, 0.1);
    }
}

} // namespace
} // namespace tavoni

// The extraction service over the messenger, on videos made by the ffmpeg tool at test time.

#include "host/media/audio_extract.h"
#include "platform/channels/messenger.h"
#include "platform/channels/method_channel.h"
#include "tests/host/recording/capture_test_support.h"
#include "tests/support/event_loop.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <system_error>
#include <tuple>

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavoni {
namespace {

namespace fs = std::filesystem;
using channels::EncodableMap;
using channels::EncodableValue;
using channels::MethodReply;
using testing::runTool;

// One message covers every refused path, so the tests that use it can't tell which rule was
// broken. Each refused pair therefore breaks the rules in a way its row makes plain.
const QString kPathRefused = QStringLiteral("음성 추출 입력·출력 경로가 올바르지 않습니다.");

/// What a player finds in an extracted file.
struct Extracted
{
    std::string format;
    // The defaults are values a good file does not have, such as a first time of -1, so a file
    // that could not be read fails the checks that follow.
    AVCodecID codec = AV_CODEC_ID_NONE;
    int profile = -1;
    int rate = 0;
    int channels = 0;
    std::int64_t bitRate = 0;
    double firstTime = -1;
    std::vector<float> samples;
};

// Opens the file with the FFmpeg libraries, takes the facts from its first stream and decodes that
// stream to the end. If the file does not open, the test is marked as failed and the defaults come
// back, since a helper that returns a value can't use ASSERT.
Extracted readExtracted(const fs::path &path)
{
    Extracted found;
    AVFormatContext *input = nullptr;
    if (avformat_open_input(&input, path.c_str(), nullptr, nullptr) < 0) {
        ADD_FAILURE() << "cannot open " << path;
        return found;
    }
    avformat_find_stream_info(input, nullptr);
    found.format = input->iformat->name;
    const AVStream *stream = input->streams[0];
    found.codec = stream->codecpar->codec_id;
    found.profile = stream->codecpar->profile;
    found.rate = stream->codecpar->sample_rate;
    found.channels = stream->codecpar->ch_layout.nb_channels;
    found.bitRate = stream->codecpar->bit_rate;
    const AVCodec *codec = avcodec_find_decoder(found.codec);
    AVCodecContext *decoder = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(decoder, stream->codecpar);
    avcodec_open2(decoder, codec, nullptr);
    AVPacket *packet = av_packet_alloc();
    AVFrame *frame = av_frame_alloc();
    while (av_read_frame(input, packet) >= 0) {
        // Only the first packet sets the time, as it is negative just until then. A pts counts in
        // units of the stream's time base: with a base of 1/44100, a pts of 22050 would be 0.5 s.
        if (found.firstTime < 0)
            found.firstTime = double(packet->pts) * av_q2d(stream->time_base);
        avcodec_send_packet(decoder, packet);
        // One packet can give no frame or several, so the decoder is emptied before the next
        // packet is sent.
        while (avcodec_receive_frame(decoder, frame) >= 0) {
            // FFmpeg's AAC decoder gives planar floats, one plane for each channel. Plane 0 is
            // therefore the whole sound of a mono file, and just the first channel of any other.
            const auto *plane = reinterpret_cast<const float *>(frame->extended_data[0]);
            found.samples.insert(found.samples.end(), plane, plane + frame->nb_samples);
        }
        // The packet is reused by the next read, so its data must be released here or it would
        // leak on each round.
        av_packet_unref(packet);
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&decoder);
    avformat_close_input(&input);
    return found;
}

// Appends the files byte for byte, with no container or header in between. An ASSERT that fails
// here leaves only this helper, not the caller.
void joinFiles(const QStringList &parts, const QString &joined)
{
    QFile out(joined);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    for (const QString &part : parts) {
        QFile in(part);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        out.write(in.readAll());
    }
}

class AudioExtractTest : public ::testing::Test
{
protected:
    // Making the videos is slow, so it is done once for the whole suite. Tests get copies and
    // never work on these files.
    static void SetUpTestSuite()
    {
        s_fixtures = std::make_unique<QTemporaryDir>();
        const QString dir = s_fixtures->path() + QLatin1Char('/');
        const QStringList quiet { QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y") };
        const QString tone = QStringLiteral("sine=frequency=440:duration=2:sample_rate=48000");
        // The placeholder is the length in seconds, filled in for each video so that the picture
        // covers the sound that goes with it.
        const QString picture = QStringLiteral("color=size=16x16:duration=%1");
        for (const char *name : { "tone.mp4", "tone.mov" })
            runTool(QStringLiteral("ffmpeg"),
                quiet
                    + QStringList { "-f", "lavfi", "-i", tone, "-f", "lavfi", "-i", picture.arg(2), "-ac", "2", "-c:a",
                        "aac", "-c:v", "mpeg4", "-shortest", dir + QString::fromLatin1(name) });
        runTool(QStringLiteral("ffmpeg"),
            quiet + QStringList { "-f", "lavfi", "-i", picture.arg(2), "-c:v", "mpeg4", dir + "silent.mp4" });
        // The tool applies -itsoffset to the input that follows it, here the tone. The 2 s of
        // sound therefore run from 5 s to 7 s under a picture of 7 s, and moving the option would
        // shift the picture instead.
        runTool(QStringLiteral("ffmpeg"),
            quiet
                + QStringList { "-f", "lavfi", "-i", picture.arg(7), "-itsoffset", "5", "-f", "lavfi", "-i", tone,
                    "-ac", "2", "-c:a", "aac", "-c:v", "mpeg4", dir + "late.mp4" });
        // Sound that turns from mono at 44.1 kHz into stereo at 48 kHz a second in: MP3 frames each carry their own
        // format, so a plain join of two MP3 streams changes it midway.
        for (const auto &[name, rate, channels] :
            { std::tuple { "mono.mp3", "44100", "1" }, { "stereo.mp3", "48000", "2" } })
            runTool(QStringLiteral("ffmpeg"),
                quiet
                    + QStringList { "-f", "lavfi", "-i",
                        QStringLiteral("sine=frequency=440:duration=1:sample_rate=%1").arg(rate), "-ac", channels,
                        "-c:a", "libmp3lame", dir + name });
        joinFiles({ dir + "mono.mp3", dir + "stereo.mp3" }, dir + "switch.mp3");
        // The sound is copied, not encoded again. Encoding would bring both halves to one format
        // and the change in the middle would be lost.
        runTool(QStringLiteral("ffmpeg"),
            quiet
                + QStringList { "-i", dir + "switch.mp3", "-f", "lavfi", "-i", picture.arg(2), "-c:a", "copy", "-c:v",
                    "mpeg4", "-shortest", dir + "switch.mp4" });
        // A sound track whose every packet is noise: there is a track, but not one sample decodes from it.
        runTool(QStringLiteral("ffmpeg"),
            quiet
                + QStringList { "-i", dir + "mono.mp3", "-f", "lavfi", "-i", picture.arg(1), "-c:a", "copy", "-c:v",
                    "mpeg4", "-shortest", "-bsf:a", "noise=amount=1", dir + "noise.mp4" });
        // Long enough that the service is still at work when the test ends it.
        runTool(QStringLiteral("ffmpeg"),
            quiet
                + QStringList { "-f", "lavfi", "-i", "sine=frequency=440:duration=240:sample_rate=48000", "-ac", "2",
                    "-c:a", "aac", "-b:a", "32k", dir + "long.mp4" });
    }
    // Resetting the pointer deletes the temporary folder with all fixtures in it. A static left
    // alone would keep it until the program ends.
    static void TearDownTestSuite() { s_fixtures.reset(); }

    void SetUp() override
    {
        // Every test gets its own folder with a copy of each video, so outputs and odd files from
        // one test can't disturb another. A new fixture must be added to this list too, or
        // inFolder will name a file that is not there.
        m_folder = fs::path(m_dir.path().toStdString());
        for (const char *name :
            { "tone.mp4", "tone.mov", "silent.mp4", "late.mp4", "long.mp4", "switch.mp4", "noise.mp4" })
            fs::copy_file(fixture(name), m_folder / name);
    }
    // Ends the service while the messenger pair and the folder still exist, so a job that is still
    // running does not lose them.
    void TearDown() override { service.reset(); }

    static fs::path fixture(const char *name) { return fs::path(s_fixtures->path().toStdString()) / name; }
    fs::path inFolder(const char *name) const { return m_folder / name; }

    // Seams left empty give the real extraction on a real thread. A test fills in just the one it
    // wants to replace.
    void makeService(AudioExtract::Seams seams = {})
    {
        service = std::make_unique<AudioExtract>(m_pair.host(), std::move(seams));
    }
    static EncodableMap paths(const QString &video, const QString &output)
    {
        EncodableMap arguments;
        arguments[EncodableValue("videoPath")] = EncodableValue(video);
        arguments[EncodableValue("outputPath")] = EncodableValue(output);
        // Sent along with each call, but no test here looks for it in an answer.
        arguments[EncodableValue("requestId")] = EncodableValue(7);
        return arguments;
    }
    static EncodableMap paths(const fs::path &video, const fs::path &output)
    {
        return paths(QString::fromStdString(video.string()), QString::fromStdString(output.string()));
    }
    MethodReply extract(const EncodableValue &arguments)
    {
        return test::await(m_app.invoke(QStringLiteral("extractAudio"), arguments));
    }
    // Takes the text out of an error answer and checks on the way that the code is the one shared
    // by all failures of this service. An error without a message gives an empty string, which
    // matches none of the expected texts.
    static QString message(const MethodReply &reply)
    {
        EXPECT_TRUE(reply.isError());
        EXPECT_EQ(reply.error().code, u"AUDIO_IO_ERROR");
        return reply.error().message.value_or(QString());
    }

    static inline std::unique_ptr<QTemporaryDir> s_fixtures;
    QTemporaryDir m_dir;
    fs::path m_folder;
    channels::MessengerPair m_pair;
    // Built from the app end of the pair above, so it must stay declared after it: members are
    // initialised in the order of their declaration.
    channels::MethodChannel m_app { m_pair.app(), QString::fromLatin1(kAudioExtractChannel) };
    std::unique_ptr<AudioExtract> service;
};

TEST_F(AudioExtractTest, WritesTheToneAsAacLcMonoAt44100FromTimeZero)
{
    makeService();
    for (const char *video : { "tone.mp4", "tone.mov", "late.mp4" }) {
        SCOPED_TRACE(video);
        // The video's full name is kept, giving tone.mp4.m4a and tone.mov.m4a, so the three
        // outputs do not collide. A file that already exists would be refused.
        const fs::path output = m_folder / (std::string(video) + ".m4a");
        const MethodReply reply = extract(paths(inFolder(video), output));
        ASSERT_TRUE(reply.isSuccess()) << reply.error().message.value_or(QString()).toStdString();
        EXPECT_EQ(reply.value(), EncodableValue(QString::fromStdString(output.string())));

        const Extracted found = readExtracted(output);
        // FFmpeg reports one comma-separated list of names for this family of containers, so the
        // test looks for m4a inside it instead of comparing the whole string.
        EXPECT_NE(found.format.find("m4a"), std::string::npos);
        EXPECT_EQ(found.codec, AV_CODEC_ID_AAC);
        EXPECT_EQ(found.profile, FF_PROFILE_AAC_LOW);
        EXPECT_EQ(found.rate, 44100);
        EXPECT_EQ(found.channels, 1);
        // The encoder aims at a rate and does not hit it exactly, so anything from 88000 to 168000
        // passes.
        EXPECT_NEAR(double(found.bitRate), 128000, 40000);
        // The tone only, from 0: a video whose sound begins at 5 s gives 2 s of sound, not 7.
        EXPECT_EQ(found.firstTime, 0.0);
        // Two seconds are 88200 samples. The tolerance of 0.1 s, or 4410 samples, leaves room for
        // the whole frames AAC is coded in.
        EXPECT_NEAR(double(found.samples.size()) / 44100, 2.0, 0.1);
        // Skips the first half second and takes one second, samples 22050 to 66149 of about 88200.
        // The start and end, where coding disturbs the tone, stay out of the measurement.
        const std::span<const float> middle(found.samples.data() + 22050, 44100);
        // The tool's sine is at an eighth of full scale.
        EXPECT_NEAR(testing::toneAmplitude(middle, 440), 0.125, 0.02);
        // A second pitch that must be nearly absent shows that the sound is the 440 Hz tone and
        // not noise that happens to contain it.
        EXPECT_LT(testing::toneAmplitude(middle, 1000), 0.01);
    }
}

TEST_F(AudioExtractTest, RefusesPathsOutsideTheRulesWithoutTouchingAnything)
{
    makeService();
    const fs::path video = inFolder("tone.mp4");
    fs::create_directories(m_folder / "sub");
    fs::create_directories(m_folder / "clip.mp4.d");
    testing::writeBytes(m_folder / "taken.m4a", "kept");
    // Opening a FIFO to read normally blocks until someone writes. A service that opened it before
    // checking the kind of file would hang here.
    ASSERT_EQ(::mkfifo((m_folder / "pipe.mp4").c_str(), 0600), 0);
    // An existence check that follows links calls this name free, as the target is missing.
    // Writing through it would then create nowhere.m4a, which is looked for after the loop.
    fs::create_symlink(m_folder / "nowhere.m4a", m_folder / "dangling.m4a");
    const QString folder = QString::fromStdString(m_folder.string());
    // Each row is meant to fail by itself, and a.m4a is used again and again. It must never come
    // into being, or later rows would be refused just because the output exists.
    const struct
    {
        QString video;
        QString output;
    } refused[] = {
        { QStringLiteral("tone.mp4"), folder + "/a.m4a" }, // relative video
        { folder + "/tone.mp4", QStringLiteral("a.m4a") }, // relative output
        { folder + "/tone.mp4", folder + "/a.M4A" },
        { folder + "/tone.mp4", folder + "/a.m4a.tmp" },
        { folder + "/tone.mp4", folder + "/.m4a" },
        { folder + "/tone.mp4", folder + "/sub/a.m4a" }, // another folder
        { folder + "/tone.mp4", folder + "/sub/.extract/a.m4a" }, // another folder's extraction folder
        { folder + "/tone.mp4", folder + "/taken.m4a" },
        { folder + "/tone.mp4", folder + "/dangling.m4a" },
        { folder + "/tone.mp4", folder + "/tone.mp4" },
        { folder + "/clip.mp4.d", folder + "/a.m4a" }, // a folder
        { folder + "/missing.mp4", folder + "/a.m4a" },
        { folder + "/pipe.mp4", folder + "/a.m4a" },
    };
    for (const auto &row : refused) {
        SCOPED_TRACE(row.video.toStdString() + " -> " + row.output.toStdString());
        EXPECT_EQ(message(extract(paths(row.video, row.output))), kPathRefused);
    }
    // A refusal must also leave the disk as it was: the existing file unchanged, and nothing made
    // under the free name or behind the dangling link.
    EXPECT_EQ(testing::readBytes(m_folder / "taken.m4a"), "kept");
    EXPECT_FALSE(fs::exists(m_folder / "a.m4a"));
    EXPECT_FALSE(fs::exists(m_folder / "nowhere.m4a"));

    // A way round through another folder that ends in the video's own is fine.
    const MethodReply roundabout = extract(paths(folder + "/tone.mp4", folder + "/sub/../a.m4a"));
    EXPECT_TRUE(roundabout.isSuccess()) << roundabout.error().message.value_or(QString()).toStdString();
    EXPECT_TRUE(fs::exists(m_folder / "a.m4a"));

    // The video's own extraction folder is fine, but not when it is a link to another one.
    fs::create_directories(m_folder / ".extract");
    const MethodReply extracted = extract(paths(folder + "/tone.mp4", folder + "/.extract/b.m4a"));
    EXPECT_TRUE(extracted.isSuccess()) << extracted.error().message.value_or(QString()).toStdString();
    EXPECT_TRUE(fs::exists(m_folder / ".extract" / "b.m4a"));
    fs::remove_all(m_folder / ".extract");
    // The name is still .extract but now leads to sub, so c.m4a would land there. The folder had
    // to be removed first, since a link can't be made over an existing name.
    fs::create_directory_symlink(m_folder / "sub", m_folder / ".extract");
    EXPECT_EQ(message(extract(paths(folder + "/tone.mp4", folder + "/.extract/c.m4a"))), kPathRefused);
    EXPECT_FALSE(fs::exists(m_folder / "sub" / "c.m4a"));
}

// Both files carry a video's name but hold a text list that points to a good video. FFmpeg can
// recognise such lists by content and would open the file they name, so an extraction that
// succeeds here would have read a file the caller never gave.
TEST_F(AudioExtractTest, AListOfOtherFilesDressedAsAVideoOpensNoneOfThem)
{
    makeService();
    const std::string good = inFolder("tone.mp4").string();
    const struct
    {
        const char *name;
        std::string text;
    } disguised[] = {
        { "list.mp4", "ffconcat version 1.0\nfile '" + good + "'\n" },
        { "playlist.mp4",
            "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:2\n#EXTINF:2.0,\n" + good + "\n#EXT-X-ENDLIST\n" },
    };
    for (const auto &row : disguised) {
        SCOPED_TRACE(row.name);
        testing::writeBytes(m_folder / row.name, QByteArray::fromStdString(row.text));
        // The watch reports each opening of the listed video. It is set after the copy made in
        // SetUp, so that one does not count, and it is non-blocking so that the read below returns
        // at once when nothing happened.
        const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        ASSERT_GE(watch, 0);
        ASSERT_GE(::inotify_add_watch(watch, good.c_str(), IN_OPEN), 0);

        const QString text = message(extract(paths(inFolder(row.name), m_folder / "out.m4a")));
        // Only the start is compared, because the hexadecimal error code that follows belongs to
        // the library.
        EXPECT_TRUE(text.startsWith(QStringLiteral("영상 열기 실패 (0x"))) << text.toStdString();
        char events[4096];
        // With no event waiting, a non-blocking read fails and returns -1. One opening would give
        // a positive number of bytes instead.
        EXPECT_LT(::read(watch, events, sizeof events), 0) << "the listed video was opened";
        ::close(watch);
        EXPECT_FALSE(fs::exists(m_folder / "out.m4a"));
    }
}

// The three videos fail at different depths: no track at all, a track from which nothing decodes,
// and sound that decodes but changes its format midway. The last has already yielded good samples
// when it fails, so the missing output matters most there.
TEST_F(AudioExtractTest, AVideoWithoutUsableSoundFailsWithItsStepAndLeavesNothing)
{
    const struct
    {
        const char *video;
        QString message;
    } cases[] = {
        { "silent.mp4", QStringLiteral("영상에 음성 트랙이 없습니다 (0x") },
        { "noise.mp4", QStringLiteral("영상에 읽을 수 있는 음성이 없습니다.") },
        { "switch.mp4", QStringLiteral("영상 중간에 음성 형식이 변경되었습니다.") },
    };
    makeService();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.video);
        const QString text = message(extract(paths(inFolder(c.video), m_folder / "out.m4a")));
        EXPECT_TRUE(text.startsWith(c.message)) << text.toStdString();
        EXPECT_FALSE(fs::exists(m_folder / "out.m4a"));
    }
}

TEST_F(AudioExtractTest, BadArgumentsAreRefusedAndTheNextCallIsTaken)
{
    makeService();
    const QString video = QString::fromStdString(inFolder("tone.mp4").string());
    // Starts from a valid pair and spoils just the type of one value, so nothing else can be the
    // reason for the refusal.
    EncodableMap numberAsVideo = paths(video, QStringLiteral("/x.m4a"));
    numberAsVideo[EncodableValue("videoPath")] = EncodableValue(5);
    EncodableMap withoutOutput;
    withoutOutput[EncodableValue("videoPath")] = EncodableValue(video);
    for (const EncodableValue &arguments : { EncodableValue(), EncodableValue(QStringLiteral("x")),
             EncodableValue(numberAsVideo), EncodableValue(withoutOutput) })
        EXPECT_EQ(message(extract(arguments)), QStringLiteral("음성 추출 인수가 올바르지 않습니다."));
    // A good call straight afterwards shows that the refused ones did not leave the service marked
    // as busy.
    EXPECT_TRUE(extract(paths(inFolder("tone.mp4"), m_folder / "out.m4a")).isSuccess());
    EXPECT_TRUE(test::await(m_app.invoke(QStringLiteral("extract"), EncodableValue())).isNotImplemented());
}

TEST_F(AudioExtractTest, ASecondCallWhileOneRunsIsRefusedAtOnceAndTheFirstCompletes)
{
    // The replaced job uses these four by reference, while the service lives on until TearDown.
    // Every job must therefore have finished before the test returns, which is why each call is
    // awaited.
    std::mutex mutex;
    std::condition_variable wake;
    bool started = false;
    bool released = false;
    // Stands in for the extraction and holds the worker until the test releases it. As it opens no
    // file, the paths in this test need not exist.
    makeService({ .extract = [&](const std::string &, const std::string &, const std::atomic<bool> &) {
        std::unique_lock lock(mutex);
        started = true;
        wake.notify_all();
        wake.wait(lock, [&] { return released; });
    } });
    QCoro::Task<MethodReply> first
        = m_app.invoke(QStringLiteral("extractAudio"), paths(QStringLiteral("/v/a.mp4"), QStringLiteral("/v/a.m4a")));
    // Waits until the first job is really on its worker, so the second call is sure to meet a busy
    // service.
    ASSERT_TRUE(test::spinUntil([&] {
        std::lock_guard lock(mutex);
        return started;
    }));
    // The first job is still held at this point. If the second call were queued instead of
    // refused, this line would wait for an answer that can't come.
    EXPECT_EQ(message(extract(paths(QStringLiteral("/v/b.mp4"), QStringLiteral("/v/b.m4a")))),
        QStringLiteral("음성을 추출 중입니다."));
    {
        std::lock_guard lock(mutex);
        // Stays true from here on, so the third call at the end passes straight through the same
        // job without being held.
        released = true;
    }
    wake.notify_all();
    const MethodReply firstReply = test::await(std::move(first));
    EXPECT_EQ(firstReply.value(), EncodableValue(QStringLiteral("/v/a.m4a")));
    // Free again once answered.
    EXPECT_TRUE(extract(paths(QStringLiteral("/v/c.mp4"), QStringLiteral("/v/c.m4a"))).isSuccess());
}

TEST_F(AudioExtractTest, EndingTheServiceMidJobAnswersTheCancellationAndLeavesNoOutput)
{
    makeService();
    const fs::path output = m_folder / "long.m4a";
    QCoro::Task<MethodReply> running
        = m_app.invoke(QStringLiteral("extractAudio"), paths(inFolder("long.mp4"), output));
    // The output appears once the job has begun writing. Ending the service earlier might catch
    // the job before there was anything to clean up.
    ASSERT_TRUE(test::spinUntil([&] { return fs::exists(output); }));
    service.reset();
    // The service is already gone here, yet the call must still have got its own answer and not be
    // left open. The half-written file has to be gone as well.
    EXPECT_EQ(message(test::await(std::move(running))), QStringLiteral("앱 종료로 음성 추출이 취소되었습니다."));
    EXPECT_FALSE(fs::exists(output));
}

TEST_F(AudioExtractTest, AJobWithoutAThreadIsAnsweredAndDoesNotLeaveTheServiceBusy)
{
    // The first start fails with the error std::thread throws when the system has no thread to
    // give, and later ones succeed. The second call would get the busy message if the failed start
    // had left its mark.
    int attempts = 0;
    makeService({ .startThread = [&](std::function<void()> body) -> std::thread {
        if (++attempts == 1)
            throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
        return std::thread(std::move(body));
    } });
    EXPECT_EQ(message(extract(paths(inFolder("tone.mp4"), m_folder / "out.m4a"))),
        QStringLiteral("음성 추출 중 알 수 없는 오류가 발생했습니다."));
    EXPECT_TRUE(extract(paths(inFolder("tone.mp4"), m_folder / "out.m4a")).isSuccess());
}

} // namespace
} // namespace tavoni

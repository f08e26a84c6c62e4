/*
 * Runs CachingAudioSource against a fake backend and looks at what it leaves on disk: the cache
 * file, the part file and the mime file beside it. Each test first sets how the file is served
 * (whole, cut, stalled, throttled or without a length), then starts a source and waits for its
 * completion. A completed source must leave the cache file with every byte, and a failed,
 * cancelled or discarded one must leave nothing.
 */
#include "tests/app/services/audio/audio_link_fixture.h"
#include "tests/support/creation_mode.h"

#include <sys/stat.h>

namespace tavoni::test {
namespace {

// lstat reads the entry itself, so a symbolic link would show its own mode and not its target's.
// The mask drops the file type bits: a regular file's 0100600 comes back as 0600. If lstat fails,
// the expectation reports it and the zeroed info answers 0.
mode_t modeOf(const QString &path)
{
    struct stat info
    {
    };
    EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &info), 0) << path.toStdString();
    return info.st_mode & 07777;
}

class CachingAudioSourceTest : public AudioLinkTest
{
};

// The probe makes every file keep the mode it was created with, so a file made readable by others for a moment
// and narrowed afterwards would show here.
TEST_F(CachingAudioSourceTest, a_finished_download_becomes_the_cache_file_with_its_type_beside_it)
{
    CreationModeProbe probe;
    CachingAudioSource source(link(), cacheFile());
    std::vector<double> reported;
    // Connected before start(), so that the first report cannot be missed.
    QObject::connect(&source, &CachingAudioSource::progressChanged, [&](double p) { reported.push_back(p); });

    source.start();

    ASSERT_TRUE(completionOf(source));
    EXPECT_EQ(readBytes(cacheFile()), bytes);
    EXPECT_FALSE(QFileInfo::exists(partFile()));
    EXPECT_EQ(readBytes(mimeFile()), QByteArray("audio/mp4"));
    EXPECT_EQ(modeOf(cacheFile()), 0600u);
    EXPECT_EQ(modeOf(mimeFile()), 0600u);
    // Has to end the test here, because front() and back() on an empty vector are undefined.
    ASSERT_FALSE(reported.empty());
    EXPECT_TRUE(std::is_sorted(reported.begin(), reported.end()));
    EXPECT_GT(reported.front(), 0.0);
    EXPECT_EQ(reported.back(), 1.0);
    EXPECT_EQ(source.progress(), 1.0);
}

TEST_F(CachingAudioSourceTest, a_download_that_does_not_complete_leaves_no_cache_and_no_companions)
{
    struct Case
    {
        const char *what;
        std::string file;
        std::optional<std::size_t> cutAt;
    };
    const Case cases[] = {
        { "full length announced, connection closed halfway", name, bytes.size() / 2 },
        { "a link to nothing", "gone.m4a", std::nullopt },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // This sets the serving of `name` in both cases. The second case asks for gone.m4a, so for
        // it the line just clears the cut left by the first.
        files.setServing(name, { .cutAt = c.cutAt });
        CachingAudioSource source(link(c.file), cacheFile());

        source.start();

        EXPECT_FALSE(completionOf(source));
        EXPECT_FALSE(anyCacheFileLeft());
        EXPECT_LT(source.progress(), 1.0);
    }
}

TEST_F(CachingAudioSourceTest, cancelling_or_discarding_leaves_no_cache_and_no_companions)
{
    struct Case
    {
        const char *what;
        bool midDownload;
        bool cancel;
    };
    const Case cases[] = {
        { "cancelled mid-download, then discarded", true, true },
        { "discarded mid-download without a cancel", true, false },
        { "discarded once complete", false, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The mid-download cases need the transfer slow enough to be still running when progress
        // first rises above 0. Otherwise it could be complete before the cancel or discard.
        throttle(c.midDownload ? 100 * 1024 : 0);
        CachingAudioSource source(link(), cacheFile());
        source.start();
        if (c.midDownload) {
            ASSERT_TRUE(spinUntil([&] { return source.progress() > 0; }));
        } else {
            ASSERT_TRUE(completionOf(source));
        }

        if (c.cancel)
            source.cancel();
        // discardFiles() gets the path and not the source, so in the uncancelled case the running
        // download must still end without completing.
        EXPECT_TRUE(CachingAudioSource::discardFiles(cacheFile()).isEmpty());

        if (c.midDownload)
            EXPECT_FALSE(completionOf(source));
        EXPECT_FALSE(anyCacheFileLeft());
    }
}

TEST_F(CachingAudioSourceTest, a_stalled_or_oversized_download_fails_and_leaves_nothing)
{
    using namespace std::chrono_literals;
    struct Case
    {
        const char *what;
        fakebackend::AudioServing serving;
        CachingAudioSource::Limits limits;
    };
    // A cap of half the file is broken in two ways: by the announced length before the body
    // matters, or, with none announced, once more than half the bytes have arrived.
    const std::size_t half = bytes.size() / 2;
    const Case cases[] = {
        { "no byte for longer than the stall limit", { .announceLength = false, .stallAt = half },
            { .stallLimit = 300ms } },
        { "a length above the cap announced", {}, { .maxBytes = qint64(half) } },
        { "no length announced, more bytes than the cap", { .announceLength = false }, { .maxBytes = qint64(half) } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        files.setServing(name, c.serving);
        CachingAudioSource source(link(), cacheFile(), c.limits);

        source.start();

        ASSERT_TRUE(spinUntil([&] { return source.completion().isFinished(); }, 30s)) << "the download never ends";
        EXPECT_FALSE(completionOf(source));
        EXPECT_FALSE(anyCacheFileLeft());
    }
}

TEST_F(CachingAudioSourceTest, a_download_without_a_length_completes_with_every_byte)
{
    files.setServing(name, { .announceLength = false });
    CachingAudioSource source(link(), cacheFile());

    source.start();

    ASSERT_TRUE(completionOf(source));
    EXPECT_EQ(readBytes(cacheFile()), bytes);
}

// The download under an expired link goes while its replacement already wrote its companions under the same names:
// the older one must leave them alone, and the newer one must still end as the cache file.
TEST_F(CachingAudioSourceTest, an_older_source_of_the_same_cache_never_touches_the_newer_ones_files)
{
    throttle(100 * 1024);
    // Held by pointer so that the test can destroy it in the middle of its download while the
    // newer source goes on.
    auto older = std::make_unique<CachingAudioSource>(link(), cacheFile());
    older->start();
    ASSERT_TRUE(spinUntil([&] { return older->progress() > 0; }));
    throttle(200 * 1024);
    CachingAudioSource newer(link(), cacheFile());
    newer.start();
    ASSERT_TRUE(spinUntil([&] { return newer.progress() > 0; }));

    older.reset();

    // Both are checked before the newer completion is awaited, since the part file is gone once a
    // download has completed.
    EXPECT_TRUE(QFileInfo::exists(partFile()));
    EXPECT_TRUE(QFileInfo::exists(mimeFile()));
    ASSERT_TRUE(completionOf(newer));
    EXPECT_EQ(readBytes(cacheFile()), bytes);
    EXPECT_EQ(readBytes(mimeFile()), QByteArray("audio/mp4"));
}

} // namespace
} // namespace tavoni::test

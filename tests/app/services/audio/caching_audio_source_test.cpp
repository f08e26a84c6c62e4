#include "tests/app/services/audio/audio_link_fixture.h"
#include "tests/support/creation_mode.h"

#include <sys/stat.h>

namespace tavoni::test {
namespace {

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
    QObject::connect(&source, &CachingAudioSource::progressChanged, [&](double p) { reported.push_back(p); });

    source.start();

    ASSERT_TRUE(completionOf(source));
    EXPECT_EQ(readBytes(cacheFile()), bytes);
    EXPECT_FALSE(QFileInfo::exists(partFile()));
    EXPECT_EQ(readBytes(mimeFile()), QByteArray("audio/mp4"));
    EXPECT_EQ(modeOf(cacheFile()), 0600u);
    EXPECT_EQ(modeOf(mimeFile()), 0600u);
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
        EXPECT_TRUE(CachingAudioSource::discardFiles(cacheFile()).isEmpty());

        if (c.midDownload)
            EXPECT_FALSE(completionOf(source));
        EXPECT_FALSE(anyCacheFileLeft());
    }
}

} // namespace
} // namespace tavoni::test

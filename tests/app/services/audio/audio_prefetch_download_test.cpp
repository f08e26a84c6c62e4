/*
 * Downloads one served audio file in the background under three byte limits and checks that a
 * download within its limit leaves the cache file, while one past it answers nothing and leaves
 * neither the cache file nor its prefetch part file.
 */
#include "app/services/audio/audio_prefetch_download.h"
#include "tests/app/services/audio/audio_link_fixture.h"

#include <QNetworkAccessManager>

namespace tavoni::test {
namespace {

class AudioPrefetchDownloadTest : public AudioLinkTest
{
protected:
    std::optional<qint64> download(qint64 maxBytes)
    {
        return await(downloadAudioInBackground(
            network, link(), cacheFile(), [] { return true; }, maxBytes));
    }

    QNetworkAccessManager network;
};

TEST_F(AudioPrefetchDownloadTest, a_download_past_its_cap_is_abandoned_and_leaves_nothing)
{
    struct Case
    {
        const char *what;
        fakebackend::AudioServing serving;
        qint64 maxBytes;
        bool kept;
    };
    // The exact length of the served file, which makes the cap inclusive: a limit of size passes
    // and size - 1 does not.
    const qint64 size = bytes.size();
    const Case cases[] = {
        { "within the cap", {}, size, true },
        { "a length above the cap announced", {}, size - 1, false },
        { "no length announced, more bytes than the cap", { .announceLength = false }, size / 2, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        files.setServing(name, c.serving);

        const std::optional<qint64> written = download(c.maxBytes);

        EXPECT_EQ(written.has_value(), c.kept);
        EXPECT_EQ(QFileInfo::exists(cacheFile()), c.kept);
        EXPECT_FALSE(QFileInfo::exists(prefetchPartFileOf(cacheFile())));
        // The cases share one cache path, so the file kept by the first would otherwise fail the
        // next case, which expects none.
        QFile::remove(cacheFile());
    }
}

} // namespace
} // namespace tavoni::test

/*
 * Pins down which texts yield a YouTube video id and which yield none. Accepted forms are https
 * pages of the service's hosts, each host with its own set of paths, and a bare id. The same
 * eleven-character rule is also tested directly through the id guard. The last test goes the other
 * way and builds the watch page from an id.
 */
#include "app/core/youtube_video_id.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

namespace tavoni {
namespace {

// The accepted forms below all carry this id, so a single expected value serves the whole loop.
const char *const id = "dQw4w9WgXcQ";

TEST(YoutubeVideoId, EachSecurePageOfTheServiceAndABareIdNameTheVideo)
{
    // The id may come from the v parameter in any position or from the path, and further
    // parameters such as t=42 are ignored. Outer whitespace and the case of scheme and host do not
    // matter.
    const char *const forms[] = {
        "https://www.youtube.com/watch?v=dQw4w9WgXcQ",
        "https://youtube.com/watch?feature=share&v=dQw4w9WgXcQ&t=42",
        "https://m.youtube.com/watch?v=dQw4w9WgXcQ",
        "https://www.youtube.com/embed/dQw4w9WgXcQ",
        "https://youtube.com/embed/dQw4w9WgXcQ?start=3",
        "https://www.youtube-nocookie.com/embed/dQw4w9WgXcQ",
        "https://youtube-nocookie.com/embed/dQw4w9WgXcQ",
        "https://youtu.be/dQw4w9WgXcQ",
        "https://youtu.be/dQw4w9WgXcQ?si=abc",
        "https://www.youtube.com/shorts/dQw4w9WgXcQ",
        "https://m.youtube.com/shorts/dQw4w9WgXcQ",
        "https://music.youtube.com/watch?v=dQw4w9WgXcQ",
        "  https://youtu.be/dQw4w9WgXcQ \n",
        "HTTPS://WWW.YOUTUBE.COM/watch?v=dQw4w9WgXcQ",
        "dQw4w9WgXcQ",
    };
    for (const char *form : forms)
        EXPECT_EQ(youtubeVideoIdOf(QString::fromUtf8(form)), QString::fromUtf8(id)) << form;
}

TEST(YoutubeVideoId, PlainHttpOtherHostsAndOtherPagesNameNone)
{
    // Each entry differs from an accepted form in one respect where possible, such as the scheme,
    // an explicit port, or a path valid only on another host. A wrong-length id gives none; it is
    // not cut to eleven.
    const char *const refused[] = {
        "http://www.youtube.com/watch?v=dQw4w9WgXcQ",
        "http://youtu.be/dQw4w9WgXcQ",
        "ftp://youtu.be/dQw4w9WgXcQ",
        "https://youtube.com.evil.example/watch?v=dQw4w9WgXcQ",
        "https://evil.example/watch?v=dQw4w9WgXcQ",
        "https://www.youtube.com:8443/watch?v=dQw4w9WgXcQ",
        // pages a host does not serve
        "https://youtu.be/watch?v=dQw4w9WgXcQ",
        "https://music.youtube.com/embed/dQw4w9WgXcQ",
        "https://m.youtube.com/embed/dQw4w9WgXcQ",
        "https://www.youtube-nocookie.com/watch?v=dQw4w9WgXcQ",
        "https://www.youtube.com/dQw4w9WgXcQ",
        // ids that are not eleven of the id's characters
        "https://www.youtube.com/watch?v=dQw4w9WgXc",
        "https://www.youtube.com/watch?v=dQw4w9WgXcQQ",
        "https://youtu.be/dQw4w9WgXc!",
        "https://www.youtube.com/embed/dQw4w9WgXcQ/extra",
        "https://www.youtube.com/watch?list=PL123",
        // eleven characters, but a link
        "http://x.co",
        "",
        "   ",
    };
    for (const char *source : refused)
        EXPECT_EQ(youtubeVideoIdOf(QString::fromUtf8(source)), std::nullopt) << source;
}

TEST(YoutubeVideoId, TheIdGuardTakesOnlyElevenIdCharacters)
{
    // Hyphen and underscore count as id characters along with letters and digits.
    EXPECT_TRUE(isYoutubeVideoId(QStringLiteral("a-b_C9d0E1f")));
    // The entries with a quote, angle brackets or a space are eleven characters long, so they fail
    // on their characters alone; the others fail on length.
    for (const char *text : { "short", "dQw4w9WgXcQQ", "dQw4w9WgXc\"", "dQw4w9Wg<Q>", "dQw4w9 gXcQ", "" })
        EXPECT_FALSE(isYoutubeVideoId(QString::fromUtf8(text))) << text;
}

TEST(YoutubeVideoId, TheWatchPageIsTheServicesOwn)
{
    EXPECT_EQ(
        youtubeWatchUrl(QString::fromUtf8(id)), QUrl(QStringLiteral("https://www.youtube.com/watch?v=dQw4w9WgXcQ")));
}

} // namespace
} // namespace tavoni

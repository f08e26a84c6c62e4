/*
 * Exercises small independent helpers: removing unpaired UTF-16 surrogates from strings and nested
 * JSON values, choosing a lecture title for upload, recognising video links and classifying a
 * width as tablet. The JSON tests build on the same surrogate pair as the string tests, since
 * cleaning a tree means cleaning each text in it. Most checks run over tables of input and
 * expected output, and the failing input is added to the message where it can be printed.
 */
#include "app/core/lecture_title.h"
#include "app/core/responsive.h"
#include "app/core/text_sanitizers.h"
#include "app/core/video_link.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

#include <QVariantList>
#include <QVariantMap>

namespace {

using tavoni::sanitizeDecodedJson;
using tavoni::stripLoneSurrogates;

// These are the two halves of one character. Each is malformed UTF-16 on its own, and only high
// directly followed by low forms a pair.
const QChar high(0xD83D);
const QChar low(0xDE00); // with `high`: 😀

// Builds the string from single UTF-16 units, because a lone surrogate cannot be written as valid
// UTF-8 text.
QString text(std::initializer_list<QChar> chars)
{
    return QString(chars.begin(), static_cast<qsizetype>(chars.size()));
}

TEST(StripLoneSurrogates, KeepsPairsAndDropsHalves)
{
    const QChar a('a');
    const QChar b('b');
    // A high half survives only when the very next unit is a low one. In high, high, low the first
    // is dropped and the last two remain; in high, low, low the trailing low is dropped.
    const struct
    {
        QString in;
        QString out;
    } cases[] = {
        { text({ a, high, low, b }), text({ a, high, low, b }) },
        { text({ a, high }), text({ a }) },
        { text({ low, a }), text({ a }) },
        { text({ a, high, b, low }), text({ a, b }) },
        { text({ high, high, low }), text({ high, low }) },
        { text({ high, low, low }), text({ high, low }) },
        { QString(), QString() },
    };
    // The message shows the number of UTF-16 units rather than the text, since broken input would
    // not print faithfully.
    for (const auto &c : cases)
        EXPECT_EQ(stripLoneSurrogates(c.in), c.out) << c.in.toStdU16String().size();
}

TEST(StripLoneSurrogates, ReturnsCleanTextWithoutCopying)
{
    const QString clean = QStringLiteral("강의 ") + text({ high, low });
    // Equal data pointers show that the result still shares the input's buffer. A comparison of
    // contents would pass for a copy too.
    EXPECT_EQ(stripLoneSurrogates(clean).constData(), clean.constData());
}

TEST(SanitizeDecodedJson, CleansTextsAtAnyDepthAndKeepsTheRest)
{
    // The same broken text sits at the top level and inside a map within a list, so a pass that
    // stops at the first level fails.
    const QString broken = text({ QChar('x'), high });
    const QVariantMap in {
        { QStringLiteral("title"), broken },
        { QStringLiteral("n"), 3 },
        { QStringLiteral("flag"), true },
        { QStringLiteral("none"), QVariant::fromValue(nullptr) },
        { QStringLiteral("list"),
            QVariantList { QStringLiteral("ok"), QVariantMap { { QStringLiteral("deep"), broken } } } },
    };
    const QVariantMap expected {
        { QStringLiteral("title"), QStringLiteral("x") },
        { QStringLiteral("n"), 3 },
        { QStringLiteral("flag"), true },
        { QStringLiteral("none"), QVariant::fromValue(nullptr) },
        { QStringLiteral("list"),
            QVariantList { QStringLiteral("ok"), QVariantMap { { QStringLiteral("deep"), QStringLiteral("x") } } } },
    };
    // Number, boolean and null must come back with their values unchanged, not turned into text.
    EXPECT_EQ(sanitizeDecodedJson(in), QVariant(expected));

    const QVariant clean(QVariantMap { { QStringLiteral("a"), QVariantList { 1, QStringLiteral("b") } } });
    EXPECT_EQ(sanitizeDecodedJson(clean), clean);
}

TEST(LectureTitle, InternalMediaNamesNeverBecomeTitles)
{
    // The pattern needs thirteen digits followed by an underscore, and must start the name. Twelve
    // digits, a missing final underscore or a word in front all make it an ordinary title.
    const struct
    {
        const char *title;
        bool internal;
    } ids[] = {
        { "media_1712345678901_recording.m4a", true },
        { "web_media_1712345678901_a", true },
        { "web_media_171234567890_a", false },
        { "media_1712345678901", false },
        { "my media_1712345678901_x", false },
        { "강의 1", false },
    };
    for (const auto &c : ids)
        EXPECT_EQ(tavoni::looksLikeInternalMediaId(QString::fromUtf8(c.title)), c.internal) << c.title;

    using tavoni::sanitizeLectureTitleForUpload;
    // Used first as the title and then as the fallback, because an internal name must be refused
    // in both places.
    const QString media = QStringLiteral("media_1712345678901_x.m4a");
    EXPECT_EQ(
        sanitizeLectureTitleForUpload(QStringLiteral("  미적분  "), QStringLiteral("b")), QStringLiteral("미적분"));
    // The internal title is passed over and the fallback is used, trimmed as a title would be.
    EXPECT_EQ(sanitizeLectureTitleForUpload(media, QStringLiteral(" 파일 ")), QStringLiteral("파일"));
    EXPECT_EQ(sanitizeLectureTitleForUpload(QStringLiteral("   "), std::nullopt), std::nullopt);
    // With no title and only an internal name to fall back on, the result is none rather than that
    // name.
    EXPECT_EQ(sanitizeLectureTitleForUpload(std::nullopt, media), std::nullopt);
}

TEST(VideoLink, AcceptsTheSiteAndItsSubdomainsOverHttpOnly)
{
    // A scheme is required, and the host has to match as a whole or after a dot: "notyoutube.com"
    // merely ends in the right letters, and "youtube.com.evil.example" merely starts with them.
    // Surrounding spaces and letter case do not matter.
    const struct
    {
        const char *link;
        bool accepted;
    } cases[] = {
        { "https://www.youtube.com/watch?v=abc", true },
        { "https://m.youtube.com/watch?v=abc", true },
        { "https://music.youtube.com/watch?v=abc", true },
        { "  https://youtu.be/abc  ", true },
        { "http://YOUTU.BE/abc", true },
        { "youtube.com/watch?v=abc", false },
        { "https://notyoutube.com/watch", false },
        { "https://youtube.com.evil.example/watch", false },
        { "https://evil.example/youtube.com", false },
        { "javascript://youtube.com/%0aalert(1)", false },
        { "file://youtube.com/etc/passwd", false },
        { "", false },
        { "   ", false },
    };
    for (const auto &c : cases)
        EXPECT_EQ(tavoni::looksLikeYoutubeUrl(QString::fromUtf8(c.link)), c.accepted) << c.link;
}

TEST(Responsive, TabletFromSixHundredPixels)
{
    // The boundary is inclusive: exactly 600 counts as a tablet, 599.9 does not.
    EXPECT_FALSE(tavoni::isTablet(599.9));
    EXPECT_TRUE(tavoni::isTablet(600));
}

} // namespace

/*
 * Checks the two file name helpers as plain string functions, one deciding whether a name is
 * accepted and the other deriving a title from it.
 */
#include "app/views/dashboard/new/upload_file_names.h"

#include <gtest/gtest.h>

namespace tavoni {
namespace {

// Only what follows the last dot counts, so "archive.mp3.zip" is judged as zip and a bare "mp3"
// has no extension.
TEST(UploadFileNamesTest, AcceptsTheNineExtensionsInAnyCaseAfterTheLastDot)
{
    struct Case
    {
        const char *name;
        bool supported;
    };
    const Case cases[] = {
        { "lecture.MP4", true },
        { "a.b.mp3", true },
        { "voice.Wma", true },
        { "clip.mkv", false },
        { "no-extension", false },
        { "mp3", false },
        { "trailing.", false },
        { "archive.mp3.zip", false },
    };
    for (const Case &c : cases)
        EXPECT_EQ(isSupportedMediaFileName(QString::fromUtf8(c.name)), c.supported) << c.name;
}

// With nothing after the dot there is no extension to drop, so "trailing." stays whole.
TEST(UploadFileNamesTest, TitleDropsOnlyTheLastExtension)
{
    EXPECT_EQ(titleFromFileName(QStringLiteral("a.b.mp3")), QStringLiteral("a.b"));
    EXPECT_EQ(titleFromFileName(QStringLiteral("해부학 1강.m4a")), QStringLiteral("해부학 1강"));
    EXPECT_EQ(titleFromFileName(QStringLiteral("no-extension")), QStringLiteral("no-extension"));
    EXPECT_EQ(titleFromFileName(QStringLiteral("trailing.")), QStringLiteral("trailing."));
}

} // namespace
} // namespace tavoni

/*
 * Pins how the file rules tell a book from audio. The first test feeds a path and an optional
 * original name to isBookFile, whose answer has three values: book, not a book, or nothing to tell
 * by. The second shows isBookJob turning that into a plain yes or no for an upload job, with the
 * page count as its last resort.
 */
#include "app/data/media_upload_job_entity.h"
#include "app/services/book/book_file_rules.h"

#include <gtest/gtest.h>

namespace tavoni {
namespace {

TEST(BookFileRules, theOriginalNameDecidesBeforeThePath)
{
    const struct
    {
        const char *name;
        const char *path;
        std::optional<QString> originalFilename;
        std::optional<bool> book;
    } cases[] = {
        { "a PDF by its path", "/docs/media_inbox/media_1.pdf", std::nullopt, true },
        { "any letter case", "C:\\Users\\me\\Book.PDF", std::nullopt, true },
        { "audio by its path", "/docs/media_inbox/media_1.m4a", std::nullopt, false },
        { "the original name outranks the copy's", "/docs/media_inbox/media_1.bin", QStringLiteral("책.pdf"), true },
        { "and says audio as well", "/docs/media_inbox/media_1.pdf", QStringLiteral("lecture.m4a"), false },
        { "an empty original name leaves it to the path", "/docs/x.pdf", QString(), true },
        { "nothing to tell by", "", QString(), std::nullopt },
        { "no path and no name", "", std::nullopt, std::nullopt },
    };
    for (const auto &c : cases)
        EXPECT_EQ(isBookFile(QString::fromUtf8(c.path), c.originalFilename), c.book) << c.name;
}

TEST(BookFileRules, aJobWithoutFileNamesIsABookExactlyWhenItHasAPageCount)
{
    MediaUploadJobEntity unnamed;
    unnamed.localPath = QString();
    // With the path empty and no original name set, the page count is what is left to decide: 12
    // makes the job a book, an unset count does not.
    unnamed.pageCount = 12;
    EXPECT_TRUE(isBookJob(unnamed));
    unnamed.pageCount.reset();
    EXPECT_FALSE(isBookJob(unnamed));

    MediaUploadJobEntity audio;
    audio.localPath = QStringLiteral("/docs/media_inbox/media_1.m4a");
    audio.originalFilename = QStringLiteral("lecture.m4a");
    // The count of 12 is set on purpose: file names that say audio must win over it.
    audio.pageCount = 12;
    EXPECT_FALSE(isBookJob(audio));
}

} // namespace
} // namespace tavoni

/*
 * Checks how export names are built in two steps: a suggestion made from a label and a lecture
 * title, then the saved name with its extension. Limits are counted in UTF-8 bytes, so the long
 * inputs use Korean syllables of 3 bytes and emoji of 4. A suggestion stops at 251 bytes, which
 * leaves 4 for an extension such as ".pdf" within the 255 of a saved name.
 */
#include "app/services/export/export_file_name.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

namespace {

using tavoni::cutToUtf8Bytes;
using tavoni::exportFileName;
using tavoni::exportSaveName;

qsizetype bytesOf(const QString &text)
{
    return text.toUtf8().size();
}

TEST(ExportFileName, TheSuggestedNameIsPrefixLabelAndSanitisedTitle)
{
    // A run of white space gives one underscore, each forbidden character one of its own: ": "
    // becomes two, " / " three, and two blanks before a star one plus one. An underscore at the
    // end is dropped, so a title made only of such characters ends up empty and takes the
    // fallback.
    const struct
    {
        const char *name;
        QString title;
        QString suggested;
    } cases[] = {
        { "forbidden characters and white space become single underscores", QStringLiteral("미분: 정의 / 예제  *1*"),
            QStringLiteral("Tavoni_상세노트_미분__정의___예제__1") },
        { "only forbidden characters and white space leave the fallback title", QStringLiteral(" \\/:*?\"<>| \t"),
            QStringLiteral("Tavoni_상세노트_강의") },
        { "control characters become underscores too", QStringLiteral("a\u0000b\u001Bc\u007Fd\u0085e"),
            QStringLiteral("Tavoni_상세노트_a_b_c_d_e") },
        { "a tab or line break inside counts as white space", QStringLiteral("가\t\n나"),
            QStringLiteral("Tavoni_상세노트_가_나") },
    };
    for (const auto &c : cases)
        EXPECT_EQ(exportFileName(QStringLiteral("상세노트"), c.title), c.suggested) << c.name;
}

TEST(ExportFileName, LongTitlesAreCutAtWholeCodePointsWithin251Bytes)
{
    const QString korean = exportFileName(QStringLiteral("상세노트"), QString(300, QChar(0xAC00)));
    EXPECT_LE(bytesOf(korean), 251);
    // After the 20-byte prefix 231 bytes remain, room for 77 syllables. A result of 248 or less
    // would mean that one more syllable still fitted.
    EXPECT_GT(bytesOf(korean), 248);
    EXPECT_TRUE(korean.endsWith(QChar(0xAC00)));

    // The prefix "Tavoni_상세노트_" is 20 bytes; 229 ASCII bytes leave 2, too few for the 4-byte emoji.
    const QString emoji = exportFileName(QStringLiteral("상세노트"), QString(229, u'a') + QStringLiteral("😀"));
    EXPECT_EQ(bytesOf(emoji), 249);
    EXPECT_FALSE(emoji.back().isHighSurrogate());
    // The text is 1 + 4 bytes: a limit of 4 drops the whole emoji, a limit of 5 is met exactly and
    // keeps it.
    EXPECT_EQ(cutToUtf8Bytes(QStringLiteral("a😀"), 4), QStringLiteral("a"));
    EXPECT_EQ(cutToUtf8Bytes(QStringLiteral("a😀"), 5), QStringLiteral("a😀"));
    EXPECT_EQ(cutToUtf8Bytes(QStringLiteral("abc"), 0), QString());
}

TEST(ExportSaveName, TheSavedNameIsSafeOnEveryDesktopFileSystem)
{
    // The extension is added even when the given name seems to have one. Device names are matched
    // on the part before the point, whatever their case, and get a prefix instead of being
    // replaced.
    const struct
    {
        const char *name;
        QString given;
        QString saved;
    } cases[] = {
        { "the extension is added", QStringLiteral("Tavoni_한눈에_미분"), QStringLiteral("Tavoni_한눈에_미분.md") },
        { "trailing points go", QStringLiteral("Tavoni_한눈에_그래서..."), QStringLiteral("Tavoni_한눈에_그래서.md") },
        { "nothing left gives the fallback", QStringLiteral(" ... "), QStringLiteral("Tavoni.md") },
        { "an empty name gives the fallback", QString(), QStringLiteral("Tavoni.md") },
        { "a device name in any case", QStringLiteral("cOn"), QStringLiteral("Tavoni_cOn.md") },
        { "a device name with an extension", QStringLiteral("LPT1.txt"), QStringLiteral("Tavoni_LPT1.txt.md") },
        { "a longer name that starts like one is kept", QStringLiteral("CONSOLE"), QStringLiteral("CONSOLE.md") },
        { "control characters are replaced", QStringLiteral("a\u0007b"), QStringLiteral("a_b.md") },
    };
    for (const auto &c : cases)
        EXPECT_EQ(exportSaveName(c.given, QStringLiteral("md")), c.saved) << c.name;

    // Beside ".pdf" 251 bytes remain, which hold 83 whole syllables: 249 + 4 = 253 bytes.
    const QString longest = exportSaveName(QString(300, QChar(0xAC00)), QStringLiteral("pdf"));
    EXPECT_LE(bytesOf(longest), 255);
    EXPECT_TRUE(longest.endsWith(QStringLiteral("\uAC00.pdf")));
}

} // namespace

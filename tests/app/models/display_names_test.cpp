/*
 * Checks that DisplayNames::renameMapHeadings replaces a name in Markdown heading lines and leaves
 * the same name alone elsewhere.
 */
#include "app/models/display_names.h"

#include <gtest/gtest.h>

namespace tavoni {
namespace {

TEST(RenameMapHeadings, RewritesTheOldNameInHeadingLinesOnly)
{
    const struct
    {
        const char *name;
        const char *in;
        const char *out;
    } cases[] = {
        { "two hashes, spaced name", "## 한 장 지도", "## 한눈에" },
        { "leading blanks, tab, joined name, more words", "  ###\t한장지도 정리", "  ###\t한눈에 정리" },
        { "paragraph line", "한 장 지도를 보세요", "한 장 지도를 보세요" },
        { "no blank after the hashes", "#한 장 지도", "#한 장 지도" },
        { "seven hashes", "####### 한 장 지도", "####### 한 장 지도" },
        { "other lines kept around a heading", "본문 한 장 지도\n# 한  장\u3000지도\n끝 한장지도",
            "본문 한 장 지도\n# 한눈에\n끝 한장지도" },
        { "twice in one heading", "# 한 장 지도와 한장 지도", "# 한눈에와 한눈에" },
    };
    for (const auto &c : cases)
        EXPECT_EQ(DisplayNames::renameMapHeadings(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.name;
}

} // namespace
} // namespace tavoni

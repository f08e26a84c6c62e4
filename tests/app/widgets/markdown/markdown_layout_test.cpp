#include "app/widgets/markdown/markdown_spec.h"
#include "app/widgets/markdown/markdown_table_layout.h"

#include <gtest/gtest.h>

#include <QHash>

namespace tavoni {
namespace {

TEST(MarkdownSpecTest, EqualSpecsShareOneCacheEntry)
{
    QHash<MarkdownSpec, int> parts;
    parts.insert(MarkdownSpec::note(4), 1);
    parts.insert(MarkdownSpec::note(4), 2);
    parts.insert(MarkdownSpec::note(8), 3);
    parts.insert(MarkdownSpec::book(4, false, false), 4);
    parts.insert(MarkdownSpec::book(4, true, false), 5);
    parts.insert(MarkdownSpec::book(4, false, true), 6);
    parts.insert(MarkdownSpec::chat(), 7);
    parts.insert(MarkdownSpec::chat(), 8);
    parts.insert(MarkdownSpec::legal(), 9);
    parts.insert(MarkdownSpec::help(), 10);
    EXPECT_EQ(parts.value(MarkdownSpec::note(4)), 2);
    EXPECT_EQ(parts.value(MarkdownSpec::chat()), 8);
    EXPECT_EQ(parts.size(), 8);
    EXPECT_NE(MarkdownSpec::note(4), MarkdownSpec::book(4, false, false));
}

TEST(MarkdownSpecTest, HeadingRolesFollowTheKindOfText)
{
    struct Case
    {
        MarkdownSpec spec;
        ReadingRole level1, level2, level3, level5;
    };
    const Case cases[] = {
        { MarkdownSpec::note(0), ReadingRole::heading, ReadingRole::heading, ReadingRole::subheading,
            ReadingRole::minorHeading },
        { MarkdownSpec::legal(), ReadingRole::documentTitle, ReadingRole::documentHeading,
            ReadingRole::documentSubheading, ReadingRole::documentMinorHeading },
        { MarkdownSpec::help(), ReadingRole::helpTitle, ReadingRole::helpHeading, ReadingRole::helpSubheading,
            ReadingRole::documentMinorHeading },
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.spec.headingRole(1), c.level1);
        EXPECT_EQ(c.spec.headingRole(2), c.level2);
        EXPECT_EQ(c.spec.headingRole(3), c.level3);
        EXPECT_EQ(c.spec.headingRole(5), c.level5);
    }
    EXPECT_TRUE(MarkdownSpec::legal().isPlain());
    EXPECT_FALSE(MarkdownSpec::chat().isPlain());
}

TEST(MarkdownTableLayoutTest, AFittedTableKeepsItsFirstColumnToAQuarter)
{
    EXPECT_EQ(fittedTableColumnWidths({ 300, 50, 50 }, 400), (QList<double> { 100, 150, 150 }));
    EXPECT_EQ(fittedTableColumnWidths({ 60, 500 }, 400), (QList<double> { 60, 340 }));
    EXPECT_EQ(fittedTableColumnWidths({ 900 }, 400), (QList<double> { 400 }));
    EXPECT_TRUE(fittedTableColumnWidths({}, 400).isEmpty());
}

TEST(MarkdownTableLayoutTest, AScrollingTableCapsEveryCell)
{
    EXPECT_EQ(scrollableTableColumnWidths({ 80, 240, 900 }), (QList<double> { 80, 240, 240 }));
}

} // namespace
} // namespace tavoni

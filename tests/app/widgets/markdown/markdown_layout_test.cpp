/*
 * Covers two pieces of Markdown layout that need no window: profiles, as hash keys and as the
 * source of heading roles, and the functions that work out table column widths from natural
 * widths.
 */
#include "app/widgets/markdown/markdown_profile.h"
#include "app/widgets/markdown/markdown_table_layout.h"

#include <gtest/gtest.h>

#include <QHash>

namespace tavoni {
namespace {

TEST(MarkdownProfileTest, EqualProfilesShareOneCacheEntry)
{
    // Inserting an equal key replaces its value, so ten inserts with two repeats leave eight
    // entries, and note(4) and chat() hold their later values. A gap or flag missing from the
    // comparison would merge entries and lower the count.
    QHash<MarkdownProfile, int> parts;
    parts.insert(MarkdownProfile::note(4), 1);
    parts.insert(MarkdownProfile::note(4), 2);
    parts.insert(MarkdownProfile::note(8), 3);
    parts.insert(MarkdownProfile::book(4, false, false), 4);
    parts.insert(MarkdownProfile::book(4, true, false), 5);
    parts.insert(MarkdownProfile::book(4, false, true), 6);
    parts.insert(MarkdownProfile::chat(), 7);
    parts.insert(MarkdownProfile::chat(), 8);
    parts.insert(MarkdownProfile::legal(), 9);
    parts.insert(MarkdownProfile::help(), 10);
    EXPECT_EQ(parts.value(MarkdownProfile::note(4)), 2);
    EXPECT_EQ(parts.value(MarkdownProfile::chat()), 8);
    EXPECT_EQ(parts.size(), 8);
    EXPECT_NE(MarkdownProfile::note(4), MarkdownProfile::book(4, false, false));
}

TEST(MarkdownProfileTest, HeadingRolesFollowTheKindOfText)
{
    struct Case
    {
        MarkdownProfile profile;
        ReadingRole level1, level2, level3, level5;
    };
    // Notes use one role for levels 1 and 2, while legal and help texts tell them apart; those two
    // share the role at level 5.
    const Case cases[] = {
        { MarkdownProfile::note(0), ReadingRole::heading, ReadingRole::heading, ReadingRole::subheading,
            ReadingRole::minorHeading },
        { MarkdownProfile::legal(), ReadingRole::documentTitle, ReadingRole::documentHeading,
            ReadingRole::documentSubheading, ReadingRole::documentMinorHeading },
        { MarkdownProfile::help(), ReadingRole::helpTitle, ReadingRole::helpHeading, ReadingRole::helpSubheading,
            ReadingRole::documentMinorHeading },
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.profile.headingRole(1), c.level1);
        EXPECT_EQ(c.profile.headingRole(2), c.level2);
        EXPECT_EQ(c.profile.headingRole(3), c.level3);
        EXPECT_EQ(c.profile.headingRole(5), c.level5);
    }
    EXPECT_TRUE(MarkdownProfile::legal().isPlain());
    EXPECT_FALSE(MarkdownProfile::chat().isPlain());
}

TEST(MarkdownTableLayoutTest, AFittedTableKeepsItsFirstColumnToAQuarter)
{
    // A quarter of 400 is 100, so 300 is cut to 100 and the other two columns share the remaining
    // 300. A first column of 60 is under the limit and stays, leaving 340. A lone column takes the
    // full width instead of a quarter.
    EXPECT_EQ(fittedTableColumnWidths({ 300, 50, 50 }, 400), (QList<double> { 100, 150, 150 }));
    EXPECT_EQ(fittedTableColumnWidths({ 60, 500 }, 400), (QList<double> { 60, 340 }));
    EXPECT_EQ(fittedTableColumnWidths({ 900 }, 400), (QList<double> { 400 }));
    EXPECT_TRUE(fittedTableColumnWidths({}, 400).isEmpty());
}

TEST(MarkdownTableLayoutTest, AScrollingTableCapsEveryCell)
{
    // The cap is 240: narrower columns keep their natural width, and no total width is passed in
    // because the table may scroll.
    EXPECT_EQ(scrollableTableColumnWidths({ 80, 240, 900 }), (QList<double> { 80, 240, 240 }));
}

} // namespace
} // namespace tavoni

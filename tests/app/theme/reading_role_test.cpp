/*
 * Pins down how a reading role and its options become a complete text style, and what is derived
 * from that style: line extents, table cell text and sizes under a reading scale. The expected
 * sizes, heights and weights are written out as numbers, so a changed role shows up here. The last
 * tests cover the entry points that take untyped QML values, where names arrive as text and icons
 * as variants.
 */
#include "app/theme/palette.h"
#include "app/theme/reading_role.h"
#include "app/theme/reading_typography.h"
#include "app/theme/text_scaler.h"

#include <gtest/gtest.h>

#include <QObject>

namespace tavoni {
namespace {

struct ResolveCase
{
    const char *name;
    ReadingRole role;
    ReadingRoleOptions options;
    double size;
    // A multiple of the size, not pixels. Empty means that the style sets no line height.
    std::optional<double> height;
    int weight;
    QRgb color;
    TextDecoration decoration = TextDecoration::none;
};

class ResolveReadingRole : public ::testing::TestWithParam<ResolveCase>
{
};

TEST_P(ResolveReadingRole, GivesTheRolesCompleteStyle)
{
    const ResolveCase &c = GetParam();
    const TextStyle style = resolveReadingRole(c.role, c.options);
    EXPECT_EQ(style.size, c.size);
    EXPECT_EQ(style.height, c.height);
    EXPECT_EQ(style.weight, c.weight);
    // Stops the test here when there is no colour, because the next check dereferences it.
    ASSERT_TRUE(style.color);
    EXPECT_EQ(style.color->rgba(), c.color);
    EXPECT_EQ(style.decoration, c.decoration);
}

// The lambda at the end turns the name field into the test's suffix, so names must be unique and
// hold only letters and digits.
INSTANTIATE_TEST_SUITE_P(Roles, ResolveReadingRole,
    ::testing::Values(ResolveCase { "body", ReadingRole::body, {}, 17, 1.6, 400, palette::textPrimary },
        ResolveCase { "headingHasNoLineHeight", ReadingRole::heading, {}, 20, std::nullopt, 700, palette::textPrimary },
        // Its own line height is none; the 1.6 of its base style bodyLarge stays.
        ResolveCase {
            "subheadingKeepsItsBasesLineHeight", ReadingRole::subheading, {}, 19, 1.6, 600, palette::deepGreen },
        ResolveCase { "emphasisGives600EvenOnBoldRoles", ReadingRole::heading, { .emphasized = true }, 20, std::nullopt,
            600, palette::textPrimary },
        ResolveCase { "bodyStrong", ReadingRole::bodyStrong, {}, 17, 1.5, 600, palette::textPrimary },
        ResolveCase { "noColourKeepsTheRoles", ReadingRole::documentHeading, { .color = std::nullopt }, 18, 1.6, 700,
            palette::accent },
        ResolveCase {
            "colourReplaces", ReadingRole::helpHeading, { .color = QColor(Qt::red) }, 16, 1.6, 700, 0xFFFF0000 },
        ResolveCase { "decoration", ReadingRole::chatBody, { .decoration = TextDecoration::underline }, 16, 1.5, 400,
            palette::textPrimary, TextDecoration::underline },
        ResolveCase { "documentTitleFromTitle", ReadingRole::documentTitle, {}, 24, 1.6, 700, palette::textPrimary },
        ResolveCase { "documentMinorHeading", ReadingRole::documentMinorHeading, {}, 14, std::nullopt, 700,
            palette::textPrimary }),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ReadingRoleTest, NoDecorationLeavesTheTextUndecorated)
{
    // An empty decoration asks for plain text, whereas an empty colour, in the table above, keeps
    // the role's own.
    const TextStyle style = resolveReadingRole(ReadingRole::body, { .decoration = std::nullopt });
    EXPECT_EQ(style.decoration, TextDecoration::none);
    EXPECT_FALSE(style.font().underline());
}

TEST(ReadingRoleTest, OnlyTheHeadingRolesHaveNoLineHeightOfTheirOwn)
{
    for (ReadingRole role : readingRoles) {
        // Subheading belongs here although its resolved style has height 1.6:
        // readingRoleLineHeight reports what the role itself declares, not what it takes over from
        // its base style.
        const bool heading = role == ReadingRole::minorHeading || role == ReadingRole::heading
            || role == ReadingRole::subheading || role == ReadingRole::majorTitle
            || role == ReadingRole::documentMinorHeading;
        EXPECT_EQ(readingRoleLineHeight(role).has_value(), !heading) << readingRoleName(role).toStdString();
        // Names must survive the round trip, since QML and C++ exchange roles as text.
        EXPECT_EQ(readingRoleFromName(readingRoleName(role)), role);
    }
}

TEST(ReadingRoleTest, LineExtentIsTheScaledSizeTimesTheResolvedLineHeight)
{
    const LinearTextScaler none;
    // With this scaler body gives 17 * 1.1 * 1.6 = 29.92. A style without a line height counts as
    // a factor of 1, so heading at double scale is 20 * 2 = 40.
    const ReadingTextScaler larger(LinearTextScaler::noScaling(), 1.1);
    EXPECT_DOUBLE_EQ(readingRoleLineExtent(ReadingRole::heading, none), 20);
    EXPECT_DOUBLE_EQ(readingRoleLineExtent(ReadingRole::subheading, none), 19 * 1.6);
    EXPECT_DOUBLE_EQ(readingRoleLineExtent(ReadingRole::body, larger), 17 * 1.1 * 1.6);
    EXPECT_DOUBLE_EQ(readingRoleLineExtent(ReadingRole::heading, LinearTextScaler(2)), 40);
}

TEST(ReadingRoleTest, TableCellIsOnePixelSmallerThanItsTextWithLineHeight14)
{
    struct Case
    {
        std::optional<TextStyle> text;
        double size;
    };
    // Body goes from 17 to 16 and documentBody from 14 to 13. Without a text style the cell gets
    // the same 16 as body.
    const Case cases[] = {
        { resolveReadingRole(ReadingRole::body), 16 },
        { resolveReadingRole(ReadingRole::documentBody), 13 },
        { std::nullopt, 16 },
    };
    for (const Case &c : cases) {
        const TextStyle cell = tableCellStyle(c.text);
        EXPECT_EQ(cell.size, c.size);
        EXPECT_EQ(cell.height, 1.4);
    }
    // Only size and height are replaced by the cell; the weight of the surrounding text carries
    // over.
    const TextStyle strong = tableCellStyle(resolveReadingRole(ReadingRole::bodyStrong));
    EXPECT_EQ(strong.weight, 600);
}

TEST(ReadingRoleTest, ScaledStyleScalesOnlyRolesThatFollowTheReadingScale)
{
    EXPECT_DOUBLE_EQ(readingScaledStyle(ReadingRole::body, 1.2).size, 17 * 1.2);
    EXPECT_DOUBLE_EQ(readingScaledStyle(ReadingRole::majorTitle, 0.8).size, 22 * 0.8);
    // Compares whole styles, so a factor of 1.0 must leave height, weight and colour alone too.
    EXPECT_EQ(readingScaledStyle(ReadingRole::body, 1.0), resolveReadingRole(ReadingRole::body));
    // These roles ignore the factor: documentBody stays at 14 instead of growing to 16.8.
    for (ReadingRole role : { ReadingRole::documentBody, ReadingRole::documentTitle, ReadingRole::helpSubheading })
        EXPECT_EQ(readingScaledStyle(role, 1.2).size, readingRoleSize(role));
}

TEST(ReadingRoleTest, QmlOptionsAndUnknownRoles)
{
    // The map has the form QML passes in: the decoration is a name to be looked up, while the
    // colour is already a QColor.
    const ReadingRoleOptions options = ReadingTypography::optionsFrom(
        { { "color", QColor(Qt::blue) }, { "decoration", "lineThrough" }, { "emphasized", true } });
    EXPECT_EQ(options.color, QColor(Qt::blue));
    EXPECT_EQ(options.decoration, TextDecoration::lineThrough);
    EXPECT_TRUE(options.emphasized);
    EXPECT_EQ(ReadingTypography::optionsFrom({}).color, std::nullopt);
    // An unknown role name falls back to body instead of failing, so a misspelling in QML still
    // shows text.
    EXPECT_EQ(ReadingTypography::roleFrom(QStringLiteral("nonsense")), ReadingRole::body);
}

TEST(HangulIconAlignTest, WrapReturnsTheVeryIconItWasGiven)
{
    QObject icon;
    // Both forms of wrap are compared by address, since an equal-looking copy would not do. The
    // second takes and returns the icon inside a QVariant, as QML does.
    EXPECT_EQ(&HangulIconAlign::wrap(icon), &icon);
    const HangulIconAlign align(nullptr);
    EXPECT_EQ(align.wrap(QVariant::fromValue(&icon)).value<QObject *>(), &icon);
}

} // namespace
} // namespace tavoni

/*
 * Turns a reading role into a finished text style by joining two sources: a table row with the
 * role's size, optional line height and scale flag, and a base style from the app's typography
 * that brings weight and colour. `resolveReadingRole` lays the row over the base and the caller's
 * options on top of that. Sizes stay unscaled here; a scaler enters just where the height of a
 * line is worked out. The name lookup in both directions reads the same table, so a role's text
 * name has one source.
 */
#include "app/theme/reading_role.h"

#include "app/theme/palette.h"
#include "app/theme/text_scaler.h"
#include "app/theme/typography.h"

namespace tavoni {

namespace {

struct RoleShape
{
    const char *name;
    double size;
    std::optional<double> height;
    bool followsScale;
};

constexpr std::nullopt_t none = std::nullopt;

const RoleShape &shapeOf(ReadingRole role)
{
    // Rows stand in the order of `ReadingRole`, because the enumerator's value is the index:
    // `heading` is 6 and reads the seventh row, size 20. A role added to the enum needs its row at
    // the same position, or the roles after it take a neighbour's shape.
    static const RoleShape shapes[] = {
        { "body", 17, 1.6, true },
        { "bodyRelaxed", 17, 1.7, true },
        { "bodyStrong", 17, 1.5, true },
        { "chatBody", 16, 1.5, true },
        { "optionLabel", 16, 1.5, true },
        { "minorHeading", 17, none, true },
        { "heading", 20, none, true },
        { "subheading", 19, none, true },
        { "majorTitle", 22, none, true },
        { "blankLine", 17, 1.15, true },
        { "documentBody", 14, 1.8, false },
        { "documentTitle", 24, 1.6, false },
        { "documentHeading", 18, 1.6, false },
        { "documentSubheading", 16, 1.5, false },
        { "documentMinorHeading", 14, none, false },
        { "helpTitle", 22, 1.6, false },
        { "helpHeading", 16, 1.6, false },
        { "helpSubheading", 14, 1.5, false },
    };
    return shapes[int(role)];
}

// The style a role takes its weight, colour and (where it sets none) line height from.
TextStyle baseStyle(ReadingRole role)
{
    // Without a default label, a compiler that warns about unhandled enumerators can point out a
    // role missing here. Roles that just break out share the plain body style at the end.
    switch (role) {
    case ReadingRole::bodyStrong:
        return typography::bodyMedium().withWeight(600);
    case ReadingRole::chatBody:
        return typography::bodyMedium().withColor(palette::color(palette::textPrimary));
    case ReadingRole::minorHeading:
    case ReadingRole::documentSubheading:
    case ReadingRole::documentMinorHeading:
    case ReadingRole::helpSubheading:
        return typography::titleMedium();
    case ReadingRole::heading:
    case ReadingRole::majorTitle:
        return typography::titleMedium().withWeight(700);
    case ReadingRole::subheading:
        return typography::bodyLarge().withWeight(600).withColor(palette::color(palette::deepGreen));
    case ReadingRole::documentTitle:
    case ReadingRole::helpTitle:
        return typography::title();
    case ReadingRole::documentHeading:
    case ReadingRole::helpHeading:
        return typography::titleMedium().withColor(palette::color(palette::accent));
    case ReadingRole::body:
    case ReadingRole::bodyRelaxed:
    case ReadingRole::optionLabel:
    case ReadingRole::blankLine:
    case ReadingRole::documentBody:
        break;
    }
    return typography::bodyMedium();
}

} // namespace

QString readingRoleName(ReadingRole role)
{
    return QString::fromLatin1(shapeOf(role).name);
}

std::optional<ReadingRole> readingRoleFromName(const QString &name)
{
    for (ReadingRole role : readingRoles) {
        if (name == QLatin1String(shapeOf(role).name))
            return role;
    }
    return std::nullopt;
}

double readingRoleSize(ReadingRole role)
{
    return shapeOf(role).size;
}

std::optional<double> readingRoleLineHeight(ReadingRole role)
{
    return shapeOf(role).height;
}

bool followsReadingScale(ReadingRole role)
{
    return shapeOf(role).followsScale;
}

TextStyle resolveReadingRole(ReadingRole role, const ReadingRoleOptions &options)
{
    TextStyle style = baseStyle(role);
    style.size = readingRoleSize(role);
    // A role without a height of its own keeps the one its base style brought, so `heading` keeps
    // that of `titleMedium`.
    if (const std::optional<double> height = readingRoleLineHeight(role))
        style.height = height;
    // Options are applied after the table row and the base style, so they win over both.
    if (options.color)
        style.color = options.color;
    if (options.decoration)
        style.decoration = *options.decoration;
    if (options.emphasized)
        style.weight = 600;
    return style;
}

double readingRoleLineExtent(ReadingRole role, const TextScaler &scaler)
{
    // With a scaler that changes nothing, `body` gives 17 * 1.6 = 27.2. The height is a multiple,
    // so only the size goes through the scaler.
    const TextStyle style = resolveReadingRole(role);
    return scaler.scale(readingRoleSize(role)) * style.height.value_or(1.0);
}

TextStyle tableCellStyle(const TextStyle &style)
{
    // Body text of 17 gives cells of 16, with lines of 16 * 1.4 = 22.4.
    return style.withSize(style.size - 1).withHeight(1.4);
}

TextStyle tableCellStyle(std::optional<TextStyle> style)
{
    // The dereferenced value is a plain `TextStyle`, which picks the other overload, so this does
    // not call itself.
    if (style)
        return tableCellStyle(*style);
    // Text that sets no size of its own reads as the body size, 17.
    TextStyle unsized;
    unsized.family = typography::bodyMedium().family;
    unsized.size = 17;
    return tableCellStyle(unsized);
}

} // namespace tavoni

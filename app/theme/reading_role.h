#pragma once

#include "app/theme/text_style.h"

#include <QColor>
#include <QString>

#include <array>
#include <optional>

namespace tavoni {

class TextScaler;

/// The named text roles of reading content (notes, scripts, chat answers, quiz options, documents, help pages),
/// in declaration order. Each has its own size, line height, weight and colour; the first ten follow the reading
/// scale, the document and help roles keep their size at every scale.
enum class ReadingRole {
    body,
    bodyRelaxed,
    bodyStrong,
    chatBody,
    optionLabel,
    minorHeading,
    heading,
    subheading,
    majorTitle,
    blankLine,
    documentBody,
    documentTitle,
    documentHeading,
    documentSubheading,
    documentMinorHeading,
    helpTitle,
    helpHeading,
    helpSubheading,
};

inline constexpr std::array<ReadingRole, 18> readingRoles { ReadingRole::body, ReadingRole::bodyRelaxed,
    ReadingRole::bodyStrong, ReadingRole::chatBody, ReadingRole::optionLabel, ReadingRole::minorHeading,
    ReadingRole::heading, ReadingRole::subheading, ReadingRole::majorTitle, ReadingRole::blankLine,
    ReadingRole::documentBody, ReadingRole::documentTitle, ReadingRole::documentHeading,
    ReadingRole::documentSubheading, ReadingRole::documentMinorHeading, ReadingRole::helpTitle,
    ReadingRole::helpHeading, ReadingRole::helpSubheading };

/// The role's name as written in code ("bodyRelaxed").
QString readingRoleName(ReadingRole role);
/// The role of that exact name, or none.
std::optional<ReadingRole> readingRoleFromName(const QString &name);

/// Logical pixels before the reading scale.
double readingRoleSize(ReadingRole role);
/// The role's own line height, a multiple of its size; none where the role sets none (the heading roles).
std::optional<double> readingRoleLineHeight(ReadingRole role);
/// Whether the role's text follows the reading scale.
bool followsReadingScale(ReadingRole role);

/// The options of `resolveReadingRole`.
struct ReadingRoleOptions
{
    /// Replaces the role's colour; none keeps it.
    std::optional<QColor> color = std::nullopt;
    /// Decorates the text; none leaves it undecorated.
    std::optional<TextDecoration> decoration = std::nullopt;
    /// Weight 600, also on roles whose own weight is 700.
    bool emphasized = false;
};

/// The role's complete text style: its base style at the role's size, with the role's line height where it has one
/// (else the base style's stays) and the options applied.
TextStyle resolveReadingRole(ReadingRole role, const ReadingRoleOptions &options = {});

/// The height of one line of the role's text under `scaler`: the scaled size times the resolved line height, or
/// times 1 where it has none.
double readingRoleLineExtent(ReadingRole role, const TextScaler &scaler);

/// The style of a markdown table cell inside text of `style`: one pixel smaller (16 when the text has no size of its
/// own) with line height 1.4.
TextStyle tableCellStyle(const TextStyle &style);
/// The same for surrounding text that sets no size.
TextStyle tableCellStyle(std::optional<TextStyle> style);

} // namespace tavoni

/*
 * Decides which header texts fit and words the pane button's tooltip.
 */
#include "app/views/detail/layout/wide_header_layout.h"

#include <algorithm>

namespace tavoni {

namespace {
/// Header widths at text scale 1, in logical pixels.
constexpr double subtitleFrom = 900;
constexpr double folderLabelFrom = 700;
} // namespace

WideHeaderParts wideHeaderParts(double width, double textScale)
{
    // At scale 1.5 the subtitle needs 1350 and the folder label 1050; a scale of 0.8 counts as 1,
    // so small text does not lower the widths.
    const double scale = std::clamp(textScale, 1.0, 2.0);
    return { .subtitle = width >= subtitleFrom * scale, .folderLabel = width >= folderLabelFrom * scale };
}

QString paneToggleTooltip(bool paneOpen)
{
    if (paneOpen)
        return QStringLiteral("채팅 칸 접기 (Ctrl+\\)");
    return QStringLiteral("채팅 칸 펴기 (") + paneShortcutHint() + QStringLiteral(")");
}

} // namespace tavoni

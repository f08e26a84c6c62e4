#include "app/theme/app_typography.h"

namespace tavoni {

AppTypography::AppTypography(QObject *parent)
    : QObject(parent)
{
}

TextStyle AppTypography::recolored(const TextStyle &style, const QColor &color) const
{
    return style.withColor(color);
}

TextStyle AppTypography::reweighted(const TextStyle &style, int weight) const
{
    return style.withWeight(weight);
}

} // namespace tavoni

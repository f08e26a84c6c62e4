#include "app/theme/app_typography.h"

#include <QQmlEngine>

namespace tavoni {

AppTypography::AppTypography(QObject *parent)
    : QObject(parent)
{
}

AppTypography &AppTypography::instance()
{
    static AppTypography typography(nullptr);
    return typography;
}

AppTypography *AppTypography::create(QQmlEngine *, QJSEngine *)
{
    AppTypography *typography = &instance();
    QQmlEngine::setObjectOwnership(typography, QQmlEngine::CppOwnership);
    return typography;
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

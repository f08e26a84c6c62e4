#include "app/theme/app_colors.h"

#include <QQmlEngine>

namespace tavoni {

AppColors::AppColors(QObject *parent)
    : QObject(parent)
{
}

AppColors &AppColors::instance()
{
    static AppColors colors(nullptr);
    return colors;
}

AppColors *AppColors::create(QQmlEngine *, QJSEngine *)
{
    AppColors *colors = &instance();
    QQmlEngine::setObjectOwnership(colors, QQmlEngine::CppOwnership);
    return colors;
}

QColor AppColors::withOpacity(const QColor &color, double opacity) const
{
    return palette::color(palette::withOpacity(color.rgba(), opacity));
}

} // namespace tavoni

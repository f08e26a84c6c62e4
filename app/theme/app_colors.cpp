#include "app/theme/app_colors.h"

namespace tavoni {

AppColors::AppColors(QObject *parent)
    : QObject(parent)
{
}

QColor AppColors::withOpacity(const QColor &color, double opacity) const
{
    return palette::color(palette::withOpacity(color.rgba(), opacity));
}

} // namespace tavoni

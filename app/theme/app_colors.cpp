/*
 * Backs the QML colour singleton: create() hands QML the container's instance, so the engine must
 * be served by a container before its QML first reads AppColors.
 */
#include "app/theme/app_colors.h"

#include "platform/state/provider_handle.h"
#include "platform/state/ref.h"

namespace tavoni {

AppColors::AppColors(QObject *parent)
    : QObject(parent)
{
}

QColor AppColors::withOpacity(const QColor &color, double opacity) const
{
    return palette::color(palette::withOpacity(color.rgba(), opacity));
}

AppColors *AppColors::create(QQmlEngine *engine, QJSEngine *)
{
    return state::qmlSingletonOf(engine, appColorsProvider);
}

const state::Provider<AppColors> appColorsProvider { QStringLiteral("appColors"), state::Lifetime::KeepAlive,
    [](state::Ref &) { return new AppColors(nullptr); } };

} // namespace tavoni

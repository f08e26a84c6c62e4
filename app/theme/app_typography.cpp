/*
 * Backs the text styles' QML singleton: create() fetches the instance that appTypographyProvider
 * keeps in the engine's container, and reweighted() derives a style at another weight, leaving the
 * one passed in untouched.
 */
#include "app/theme/app_typography.h"

#include "platform/state/provider_handle.h"
#include "platform/state/ref.h"

namespace tavoni {

AppTypography::AppTypography(QObject *parent)
    : QObject(parent)
{
}

TextStyle AppTypography::reweighted(const TextStyle &style, int weight) const
{
    return style.withWeight(weight);
}

AppTypography *AppTypography::create(QQmlEngine *engine, QJSEngine *)
{
    return state::qmlSingletonOf(engine, appTypographyProvider);
}

const state::Provider<AppTypography> appTypographyProvider { QStringLiteral("appTypography"),
    state::Lifetime::KeepAlive, [](state::Ref &) { return new AppTypography(nullptr); } };

} // namespace tavoni

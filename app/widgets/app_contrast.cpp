/*
 * Keeps the high-contrast flag in one provider-held object that QML's singleton lookup also
 * resolves to, so C++ and QML share it.
 */
#include "app/widgets/app_contrast.h"

#include "platform/state/provider_handle.h"
#include "platform/state/ref.h"

namespace tavoni {

AppContrast::AppContrast(QObject *parent)
    : QObject(parent)
{
}

void AppContrast::setHigh(bool high)
{
    // An unchanged value emits nothing, which spares bindings on `high` a pointless update.
    if (high == m_high)
        return;
    m_high = high;
    Q_EMIT highChanged();
}

AppContrast *AppContrast::create(QQmlEngine *engine, QJSEngine *)
{
    return state::qmlSingletonOf(engine, appContrastProvider);
}

const state::Provider<AppContrast> appContrastProvider { QStringLiteral("appContrast"), state::Lifetime::KeepAlive,
    [](state::Ref &) { return new AppContrast(nullptr); } };

} // namespace tavoni

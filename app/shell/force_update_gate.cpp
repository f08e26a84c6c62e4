/*
 * Moves a forced-update info between shown, parked and cleared. `activate` and the recording holds
 * decide where it goes, and `setCurrent` is the one place that changes what is shown and signals
 * it.
 */
#include "app/shell/force_update_gate.h"
#include "platform/state/ref.h"

#include "platform/state/provider_handle.h"

namespace tavoni {

ForceUpdateGate::ForceUpdateGate(QObject *parent)
    : QObject(parent)
{
}

ForceUpdateGate *ForceUpdateGate::create(QQmlEngine *engine, QJSEngine *)
{
    return state::qmlSingletonOf(engine, forceUpdateGateProvider);
}

void ForceUpdateGate::activate(std::optional<QString> storeUrl)
{
    auto info = std::make_shared<const ForceUpdateInfo>(ForceUpdateInfo { std::move(storeUrl) });
    if (!m_recordingHolds.isEmpty() && !m_current) {
        // A second raising during a recording replaces the parked one; only the latest will show.
        m_parked = std::move(info);
        return;
    }
    setCurrent(std::move(info));
}

void ForceUpdateGate::holdWhileRecording(const QString &key, bool holding)
{
    if (holding) {
        m_recordingHolds.insert(key);
        if (m_current) {
            // Parked before the screen is cleared, as `setCurrent` drops the gate's own reference.
            m_parked = m_current;
            setCurrent(nullptr);
        }
        return;
    }
    // Keys form a set: holding one twice still needs a single release.
    m_recordingHolds.remove(key);
    if (m_recordingHolds.isEmpty() && m_parked)
        setCurrent(std::exchange(m_parked, nullptr));
}

bool ForceUpdateGate::clearIfUnchanged(const ForceUpdateInfoPtr &info)
{
    // A parked info does not match, so it cannot be cleared here.
    if (m_current != info)
        return false;
    setCurrent(nullptr);
    return true;
}

void ForceUpdateGate::setCurrent(ForceUpdateInfoPtr info)
{
    if (m_current == info)
        return;
    m_current = std::move(info);
    Q_EMIT infoChanged();
}

const state::Provider<ForceUpdateGate> forceUpdateGateProvider { QStringLiteral("forceUpdateGate"),
    state::Lifetime::KeepAlive, [](state::Ref &) { return new ForceUpdateGate(nullptr); } };

} // namespace tavoni

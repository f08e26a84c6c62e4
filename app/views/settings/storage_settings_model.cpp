/*
 * Loads two storage preferences through the callbacks in the parts and writes each change back,
 * showing it before it is stored. Both setters go through one save routine, which is told by a
 * member pointer which switch to move and by a callback where to store it. Nothing can be saved
 * until a load has succeeded.
 */
#include "app/views/settings/storage_settings_model.h"

#include "app/views/settings/settings_screen_parts.h"
#include "app/views/settings/settings_texts.h"
#include "platform/async/guard.h"
#include "platform/async/spawn.h"
#include "platform/log/log.h"

namespace tavoni {

namespace {

const QString storageSettingsModelTag = QStringLiteral("[Settings] ");

} // namespace

StorageSettingsModel::StorageSettingsModel(const SettingsScreenParts &parts, QObject *parent)
    : QObject(parent)
    , m_parts(parts)
{
}

void StorageSettingsModel::load()
{
    async::guard(storageSettingsModelTag, [&] {
        try {
            // Both reads go into locals first: if the second throws, neither switch has been
            // touched and only the state turns to failed.
            const bool saver = m_parts.storageSaverEnabled();
            const bool wifiOnly = m_parts.wifiOnly();
            m_saverOn = saver;
            m_wifiOnly = wifiOnly;
            m_state = StorageSettingsState::ready;
        } catch (...) {
            log::write(storageSettingsModelTag + QStringLiteral("저장공간 설정 읽기 실패: ")
                + async::describeFailure(std::current_exception()));
            m_state = StorageSettingsState::failed;
        }
        Q_EMIT changed();
    });
}

void StorageSettingsModel::setSaverOn(bool on)
{
    async::guard(
        storageSettingsModelTag, [&] { save(&StorageSettingsModel::m_saverOn, on, m_parts.setStorageSaverEnabled); });
}

void StorageSettingsModel::setWifiOnly(bool on)
{
    async::guard(storageSettingsModelTag, [&] { save(&StorageSettingsModel::m_wifiOnly, on, m_parts.setWifiOnly); });
}

void StorageSettingsModel::save(bool StorageSettingsModel::*shown, bool next, const std::function<void(bool)> &write)
{
    // While loading or after a failed load the shown values are not known to match the store, so a
    // change is dropped without a signal.
    if (m_state != StorageSettingsState::ready)
        return;
    // Switching the saver from on to off keeps true here. If writing false throws, true is written
    // back, and the switch returns to true even when that second write throws too.
    const bool previous = this->*shown;
    this->*shown = next;
    Q_EMIT changed();
    try {
        write(next);
        return;
    } catch (...) {
        log::write(storageSettingsModelTag + QStringLiteral("설정 저장 실패: ")
            + async::describeFailure(std::current_exception()));
    }
    try {
        write(previous);
    } catch (...) {
        // The switch shows the previous value again either way.
        log::write(storageSettingsModelTag + QStringLiteral("이전 값 되돌리기 실패: ")
            + async::describeFailure(std::current_exception()));
    }
    // Puts the switch back only if it still holds the value this call set; a different value set
    // in between is kept, and no message is shown.
    if (this->*shown == next) {
        this->*shown = previous;
        Q_EMIT changed();
        m_parts.tell(settings_texts::storageSaveFailed);
    }
}

} // namespace tavoni

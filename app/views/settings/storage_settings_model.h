#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace tavoni {

struct SettingsScreenParts;

namespace storage_settings_state {
Q_NAMESPACE
QML_NAMED_ELEMENT(StorageSettingsState)
/// What the storage card shows.
enum class StorageSettingsState { loading, failed, ready, Loading = loading, Failed = failed, Ready = ready };
Q_ENUM_NS(StorageSettingsState)
} // namespace storage_settings_state

using storage_settings_state::StorageSettingsState;

/// The two storage switches of lecture audio: loaded from their preferences when the card starts, each change
/// shown at once and written back; a write that fails puts the switch back where it was, tries to store that
/// again and says so.
class StorageSettingsModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the settings controller")
    /// A `StorageSettingsState`.
    Q_PROPERTY(int state READ stateValue NOTIFY changed)
    /// Audio of lectures not played for 60 days is freed.
    Q_PROPERTY(bool saverOn READ saverOn NOTIFY changed)
    /// Lecture audio is fetched only over Wi-Fi.
    Q_PROPERTY(bool wifiOnly READ wifiOnly NOTIFY changed)

public:
    /// `parts` belong to the controller, this object's parent, and live as long as it does.
    StorageSettingsModel(const SettingsScreenParts &parts, QObject *parent);

    StorageSettingsState state() const { return m_state; }
    int stateValue() const { return int(m_state); }
    bool saverOn() const { return m_saverOn; }
    bool wifiOnly() const { return m_wifiOnly; }

    /// Reads both switches; a failure shows the banner with its retry, which calls this again.
    Q_INVOKABLE void load();
    Q_INVOKABLE void setSaverOn(bool on);
    Q_INVOKABLE void setWifiOnly(bool on);

Q_SIGNALS:
    void changed();

private:
    void save(bool StorageSettingsModel::*shown, bool next, const std::function<void(bool)> &write);

    const SettingsScreenParts &m_parts;
    StorageSettingsState m_state = StorageSettingsState::loading;
    // Until loaded, the saver reads as on, as the card first draws it.
    bool m_saverOn = true;
    bool m_wifiOnly = false;
};

} // namespace tavoni

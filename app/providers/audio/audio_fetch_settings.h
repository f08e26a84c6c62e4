#pragma once

#include "app/shell/connectivity_client.h"
#include "platform/state/service.h"

#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QString>

namespace tavoni {

namespace prefs {
class Preferences;
}

/// Whether lecture audio may be fetched on the connection there is now. Wi-Fi always may; so may wired, VPN, other
/// and unnamed links unless the system reports the link metered (refusing a wired desk would be plainly wrong);
/// mobile data and metered links only while the user allows fetching beyond Wi-Fi; no connection never.
class AudioFetchSettings
{
public:
    static inline const QString wifiOnlyKey = QStringLiteral("audio_fetch_wifi_only");

    /// `client` may be null (this machine reports no links: counted as Wi-Fi); `preferences` may be null (nothing
    /// remembered: not Wi-Fi only).
    AudioFetchSettings(ConnectivityClient *client, prefs::Preferences *preferences);

    enum class Verdict {
        allowed,
        wifiNeeded, // only the Wi-Fi-only rule refuses
        offline, // there is no link at all
    };

    /// The rule itself, for the links `results` and whether the system calls the connection metered.
    static Verdict verdict(const ConnectivityResults &results, bool wifiOnly, bool metered);

    QCoro::Task<Verdict> verdictNow();
    /// The rule over the links `client` reports now and whether it calls them metered; a machine that cannot tell
    /// counts as Wi-Fi.
    static QCoro::Task<Verdict> verdictNow(QPointer<ConnectivityClient> client, bool wifiOnly);
    QCoro::Task<bool> canFetchNow();
    bool isWifiOnly() const;
    /// Throws `PreferenceWriteError` when the preference store could not keep it (the rule follows it meanwhile).
    void setWifiOnly(bool value);

private:
    QPointer<ConnectivityClient> m_client;
    prefs::Preferences *m_preferences;
    bool m_wifiOnlyInMemory = false;
};

/// The run's rule; the composition root hands it the preferences.
extern const state::ServiceProvider<AudioFetchSettings> audioFetchSettingsProvider;

} // namespace tavoni

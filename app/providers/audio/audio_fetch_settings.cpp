/*
 * Decides whether lecture audio may be fetched, from the links the platform reports and the user's
 * Wi-Fi-only choice. The static verdict is the pure rule; verdictNow feeds it the current links
 * and canFetchNow reduces its answer to yes or no. The choice is read from the preference store
 * when there is one, otherwise from memory.
 */
#include "app/providers/audio/audio_fetch_settings.h"

#include "app/core/preference_write_error.h"
#include "platform/prefs/preferences.h"
#include "platform/state/ref.h"

#include <algorithm>

namespace tavoni {

AudioFetchSettings::AudioFetchSettings(ConnectivityClient *client, prefs::Preferences *preferences)
    : m_client(client)
    , m_preferences(preferences)
{
}

// With mobile data alone, wifiOnly gives wifiNeeded and its absence gives allowed. Ethernet is
// allowed under wifiOnly, but gives wifiNeeded once the connection is metered.
AudioFetchSettings::Verdict AudioFetchSettings::verdict(const ConnectivityResults &results, bool wifiOnly, bool metered)
{
    // Checked first, so Wi-Fi is allowed even when the system calls the connection metered.
    if (results.contains(ConnectivityResult::wifi))
        return Verdict::allowed;
    // An empty list and a list holding just `none` both count as no link.
    const bool anyLink = std::any_of(
        results.cbegin(), results.cend(), [](ConnectivityResult kind) { return kind != ConnectivityResult::none; });
    if (!anyLink)
        return Verdict::offline;
    const bool unmeteredLink = !metered && std::any_of(results.cbegin(), results.cend(), [](ConnectivityResult kind) {
        return kind == ConnectivityResult::ethernet || kind == ConnectivityResult::vpn
            || kind == ConnectivityResult::other || kind == ConnectivityResult::bluetooth;
    });
    return unmeteredLink || !wifiOnly ? Verdict::allowed : Verdict::wifiNeeded;
}

QCoro::Task<bool> AudioFetchSettings::canFetchNow()
{
    QCoro::Task<Verdict> deciding = verdictNow();
    co_return co_await std::move(deciding) == Verdict::allowed;
}

QCoro::Task<AudioFetchSettings::Verdict> AudioFetchSettings::verdictNow()
{
    // The client and the choice are handed over by value, so the waiting coroutine does not depend
    // on this object staying alive.
    return verdictNow(m_client, isWifiOnly());
}

QCoro::Task<AudioFetchSettings::Verdict> AudioFetchSettings::verdictNow(
    QPointer<ConnectivityClient> client, bool wifiOnly)
{
    if (!client)
        co_return Verdict::allowed;
    ConnectivityResults results;
    try {
        QCoro::Task<ConnectivityResults> checking = client->checkConnectivity();
        results = co_await std::move(checking);
    } catch (const std::exception &) {
        // A platform that cannot tell is not a reason to refuse the user's audio.
        co_return Verdict::allowed;
    }
    // The client is tested again because it may have gone during the await; it then counts as
    // unmetered.
    co_return verdict(results, wifiOnly, client && client->isMetered());
}

bool AudioFetchSettings::isWifiOnly() const
{
    // Without a store the last value set in this run applies; with one, a key not yet written
    // counts as false.
    if (!m_preferences)
        return m_wifiOnlyInMemory;
    return m_preferences->getBool(wifiOnlyKey).value_or(false);
}

void AudioFetchSettings::setWifiOnly(bool value)
{
    m_wifiOnlyInMemory = value;
    if (m_preferences && !m_preferences->setBool(wifiOnlyKey, value))
        throw PreferenceWriteError(wifiOnlyKey);
}

const state::ServiceProvider<AudioFetchSettings> audioFetchSettingsProvider { QStringLiteral("audioFetchSettings"),
    state::Lifetime::KeepAlive, [](state::Ref &ref) {
        // Built without preferences, so here the choice lives in memory and starts as false.
        return new state::Service<AudioFetchSettings>(
            std::make_unique<AudioFetchSettings>(ref.watch(connectivityClientProvider)->get(), nullptr));
    } };

} // namespace tavoni

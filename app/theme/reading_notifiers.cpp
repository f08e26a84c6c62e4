/*
 * Keeps the reader's text scale and page width in step between a store, the saved preferences and
 * listeners. Each notifier copies the store's value, listens for its changes and then restores the
 * saved choice. A user's choice goes to the store first and to the preferences second; the
 * notifier's own state moves only in follow(), when the store reports a change. The default
 * providers pass no preferences, and withReadingPreferences() replaces them with ones that do.
 */
#include "app/theme/reading_notifiers.h"

#include "app/theme/reading_stores.h"
#include "platform/async/guard.h"
#include "platform/log/log.h"
#include "platform/prefs/preferences.h"
#include "platform/state/overrides.h"

#include <exception>

namespace tavoni {

namespace {

const QString readingNotifiersTag = QStringLiteral("[theme] ");

// The preference store never makes a reading setting fail: an unreadable value leaves the default.
std::optional<QString> readStored(prefs::Preferences *preferences, const QString &key)
{
    if (!preferences)
        return std::nullopt;
    try {
        return preferences->getString(key);
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

// A failed write keeps the new value for this run only.
void writeStored(prefs::Preferences *preferences, const QString &key, const QString &value)
{
    if (!preferences)
        return;
    // Stays false both when setString() returns false and when it throws, so either failure is
    // logged.
    bool written = false;
    try {
        written = preferences->setString(key, value);
    } catch (const std::exception &) {
    }
    if (!written)
        log::write(QStringLiteral("[theme] 읽기 설정을 저장하지 못했어요: ") + key);
}

} // namespace

ReadingScaleNotifier::ReadingScaleNotifier(state::Ref ref, ReadingScaleStore &store, prefs::Preferences *preferences)
    : m_ref(std::move(ref))
    , m_store(store)
    , m_preferences(preferences)
    , m_state(store.current())
{
    // Connected before restore(), so that a saved value selected there can already reach follow().
    connect(&store, &ReadingScaleStore::changed, this,
        async::guarded(readingNotifiersTag, this, &ReadingScaleNotifier::follow));
    // Cuts the store's signals at disposal instead of waiting for this object to be destroyed.
    m_ref.onDispose([this] { disconnect(&m_store, nullptr, this, nullptr); });
    // The preference store answers at once here, so the stored choice is in effect before anyone can choose.
    restore();
}

void ReadingScaleNotifier::restore()
{
    const std::optional<QString> stored = readStored(m_preferences, preferenceKey);
    if (!stored || m_userHasChosen)
        return;
    if (const std::optional<ReadingScale> scale = readingScaleFromStored(stored))
        m_store.select(*scale);
}

void ReadingScaleNotifier::follow()
{
    // Without this check, a store signal that brings no new value would make listeners refresh for
    // nothing.
    if (m_store.current() == m_state)
        return;
    m_state = m_store.current();
    Q_EMIT stateChanged();
}

void ReadingScaleNotifier::set(ReadingScale scale)
{
    // Marked before the store changes, so a restore() running from here on cannot overwrite the
    // user's choice.
    m_userHasChosen = true;
    m_store.select(scale);
    writeStored(m_preferences, preferenceKey, readingScaleName(scale));
}

void ReadingScaleNotifier::set(const QString &name)
{
    async::guard(readingNotifiersTag, [&] {
        // The match is exact, and an unknown name changes neither the store nor the preferences.
        for (ReadingScale scale : readingScales) {
            if (readingScaleName(scale) == name)
                return set(scale);
        }
    });
}

ReadingWidthNotifier::ReadingWidthNotifier(state::Ref ref, ReadingWidthStore &store, prefs::Preferences *preferences)
    : m_ref(std::move(ref))
    , m_store(store)
    , m_preferences(preferences)
    , m_state(store.current())
{
    connect(&store, &ReadingWidthStore::changed, this,
        async::guarded(readingNotifiersTag, this, &ReadingWidthNotifier::follow));
    m_ref.onDispose([this] { disconnect(&m_store, nullptr, this, nullptr); });
    restore();
}

void ReadingWidthNotifier::restore()
{
    // The parser accepts the optional as it is, so a missing value and an unreadable name both end
    // as an empty mode and leave the store alone.
    const std::optional<ReadingWidthMode> mode = readingWidthModeFromStored(readStored(m_preferences, preferenceKey));
    if (!mode || m_userHasChosen)
        return;
    m_store.select(*mode);
}

void ReadingWidthNotifier::follow()
{
    if (m_store.current() == m_state)
        return;
    m_state = m_store.current();
    Q_EMIT stateChanged();
}

void ReadingWidthNotifier::set(ReadingWidthMode mode)
{
    m_userHasChosen = true;
    m_store.select(mode);
    writeStored(m_preferences, preferenceKey, readingWidthModeName(mode));
}

void ReadingWidthNotifier::set(const QString &name)
{
    async::guard(readingNotifiersTag, [&] {
        // Uses the same parser as restore(), so the names accepted here are those accepted from
        // the preferences.
        if (const std::optional<ReadingWidthMode> mode = readingWidthModeFromStored(name))
            set(*mode);
    });
}

void ReadingWidthNotifier::toggle()
{
    // Reads the store and not m_state, so the switch starts from the value in effect; any mode
    // other than wide becomes wide.
    async::guard(readingNotifiersTag, [this] {
        set(m_store.current() == ReadingWidthMode::wide ? ReadingWidthMode::readable : ReadingWidthMode::wide);
    });
}

// With null preferences nothing is read or written, so a choice lasts for this run only.
const state::Provider<ReadingScaleNotifier> readingScaleProvider { QStringLiteral("readingScale"),
    state::Lifetime::KeepAlive,
    [](state::Ref &ref) { return new ReadingScaleNotifier(ref, *ref.watch(readingScaleStoreProvider), nullptr); } };

const state::Provider<ReadingWidthNotifier> readingWidthProvider { QStringLiteral("readingWidth"),
    state::Lifetime::KeepAlive,
    [](state::Ref &ref) { return new ReadingWidthNotifier(ref, *ref.watch(readingWidthStoreProvider), nullptr); } };

// Keeps only a pointer to the preferences, which must therefore outlive the notifiers built from
// these overrides. The same overrides object is returned, so calls can be chained.
state::Overrides &withReadingPreferences(state::Overrides &overrides, prefs::Preferences &preferences)
{
    prefs::Preferences *stored = &preferences;
    overrides.install(readingScaleProvider, [stored](state::Ref &ref) {
        return new ReadingScaleNotifier(ref, *ref.watch(readingScaleStoreProvider), stored);
    });
    overrides.install(readingWidthProvider, [stored](state::Ref &ref) {
        return new ReadingWidthNotifier(ref, *ref.watch(readingWidthStoreProvider), stored);
    });
    return overrides;
}

} // namespace tavoni

/*
 * Holds preferences in a map, where a simulated write failure changes only the returned result.
 */
#include "tests/doubles/memory_preferences.h"

namespace tavoni::prefs {

std::optional<PrefValue> MemoryPreferences::value(const QString &key) const
{
    const auto it = m_values.constFind(key);
    return it == m_values.cend() ? std::nullopt : std::optional<PrefValue>(*it);
}

bool MemoryPreferences::setValue(const QString &key, const PrefValue &value)
{
    m_values.insert(key, value);
    return !m_writesFail;
}

bool MemoryPreferences::remove(const QString &key)
{
    // Removing an absent key changes nothing, so it succeeds even while writes are set to fail.
    if (!m_values.remove(key))
        return true;
    return !m_writesFail;
}

} // namespace tavoni::prefs

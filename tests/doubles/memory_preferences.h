#pragma once

#include "platform/prefs/preferences.h"

#include <QMap>

namespace tavoni::prefs {

/// Preferences held in memory only: the stand-in for the file store in tests of other modules.
class MemoryPreferences final : public Preferences
{
public:
    MemoryPreferences() = default;
    explicit MemoryPreferences(QMap<QString, PrefValue> values)
        : m_values(std::move(values))
    {
    }

    std::optional<PrefValue> value(const QString &key) const override;
    bool setValue(const QString &key, const PrefValue &value) override;
    bool remove(const QString &key) override;
    QStringList keys() const override { return m_values.keys(); }

    /// Makes every later change report a failed write, as the file store does when its disk refuses;
    /// the changes are still held, like the file store holds them.
    void setWritesFail(bool fail) { m_writesFail = fail; }

private:
    QMap<QString, PrefValue> m_values;
    bool m_writesFail = false;
};

} // namespace tavoni::prefs

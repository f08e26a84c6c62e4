#pragma once

#include "platform/prefs/preferences.h"

#include <QMap>

namespace tavoni::prefs {

/// Preferences in one JSON file, read once when opened and rewritten atomically (0600) on every change.
/// A file that cannot be read is moved aside as "<name>.corrupt-<UTC time>" and logged, and the store starts
/// empty: a damaged settings file never stops the app.
class FilePreferences final : public Preferences
{
public:
    static inline const QString fileName = QStringLiteral("tavoni_prefs.json");

    /// Opens the store in `folder`, normally the data root. The folder is created (0700) with the first write.
    explicit FilePreferences(const QString &folder);

    QString filePath() const { return m_path; }

    std::optional<PrefValue> value(const QString &key) const override;
    bool setValue(const QString &key, const PrefValue &value) override;
    bool remove(const QString &key) override;
    QStringList keys() const override { return m_values.keys(); }

private:
    void load();
    void setAside(const QString &reason);
    bool persist(const QString &key);

    QString m_folder;
    QString m_path;
    QMap<QString, PrefValue> m_values;
};

} // namespace tavoni::prefs

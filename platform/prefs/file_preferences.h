#pragma once

#include "platform/prefs/preferences.h"
#include "platform/prefs/prefs_codec.h"

namespace tavoni::prefs {

/// Preferences in one JSON file, read once when opened and rewritten atomically (0600) on every change, or once
/// at the end of a batch of changes.
/// Entries this build does not read (a later build's) are written back as they were. A file that is not a
/// preference file at all is moved aside as "<name>.corrupt-<UTC time>" and logged, and the store starts empty: a
/// damaged settings file never stops the app. A file that exists but cannot be read (no permission, no file handle
/// left, a folder in its place) is a failed read instead: see readError().
class FilePreferences final : public Preferences
{
public:
    static inline const QString fileName = QStringLiteral("tavoni_prefs.json");

    /// Opens the store in `folder`, normally the data root. The folder is created (0700) with the first write.
    /// An empty folder path is refused as a failed read, never taken as the working folder.
    explicit FilePreferences(const QString &folder);

    QString filePath() const { return m_path; }
    /// Why the file could not be read; empty when it was read or did not exist yet. While set, the store starts
    /// empty and every change is held for this run only and reported as not saved, so that a file it could not read
    /// is never overwritten with what little it holds.
    QString readError() const { return m_readError; }

    std::optional<PrefValue> value(const QString &key) const override;
    bool setValue(const QString &key, const PrefValue &value) override;
    bool remove(const QString &key) override;
    /// The keys this build reads; entries it does not read are kept out of sight (and out of prefix removals).
    QStringList keys() const override { return m_file.values.keys(); }
    void beginBatch() override { ++m_batchDepth; }
    bool endBatch() override;

private:
    void load();
    void setAside(const QString &reason);
    bool persist(const QString &key);

    QString m_folder;
    QString m_path;
    PreferenceFile m_file;
    QString m_readError;
    int m_batchDepth = 0;
    /// The keys changed within the open batch, for the log line of a write that fails.
    QStringList m_batchKeys;
};

} // namespace tavoni::prefs

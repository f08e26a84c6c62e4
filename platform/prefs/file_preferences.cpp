#include "platform/prefs/file_preferences.h"

#include "platform/log/log.h"
#include "platform/paths/private_files.h"
#include "platform/prefs/prefs_codec.h"
#include "platform/time/clock.h"
#include "platform/time/iso8601.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace tavoni::prefs {

namespace {

void logLine(const QString &text)
{
    log::write(QStringLiteral("[Prefs] ") + text);
}

/// "20240501T093000Z": the current time in a form every file system accepts in a name.
QString fileStamp()
{
    QString iso = time::formatIso(time::clock().now());
    iso.truncate(iso.indexOf(u'.'));
    return iso.remove(u'-').remove(u':') + u'Z';
}

} // namespace

FilePreferences::FilePreferences(const QString &folder)
    : m_folder(folder)
{
    if (folder.isEmpty()) {
        // A relative name would land in whatever folder the process was started from.
        m_readError = QStringLiteral("no data folder");
        logLine(QStringLiteral("no data folder to keep preferences in; changes are kept for this run only"));
        return;
    }
    m_path = QDir(folder).filePath(fileName);
    load();
}

void FilePreferences::load()
{
    const QFileInfo info(m_path);
    if (!info.exists() && !info.isSymLink())
        return;
    // A file that cannot be read says nothing about its content: it may be whole and readable at the next start.
    QFile file(m_path);
    QByteArray bytes;
    if (file.open(QIODevice::ReadOnly))
        bytes = file.readAll();
    if (!file.isOpen() || file.error() != QFileDevice::NoError) {
        m_readError = file.errorString();
        logLine(QStringLiteral("cannot read %1 (%2); changes are kept for this run only").arg(m_path, m_readError));
        return;
    }
    QString error;
    auto read = decodePreferences(bytes, &error);
    if (!read)
        return setAside(error);
    m_file = std::move(*read);
}

void FilePreferences::setAside(const QString &reason)
{
    // Keep the damaged file for a look later rather than overwrite it with the next change.
    const QString base = m_path + QStringLiteral(".corrupt-") + fileStamp();
    QString target = base;
    for (int n = 2; QFileInfo::exists(target); ++n)
        target = base + u'-' + QString::number(n);
    if (QFile::rename(m_path, target))
        logLine(QStringLiteral("%1 unreadable (%2); moved to %3, starting empty").arg(m_path, reason, target));
    else
        logLine(QStringLiteral("%1 unreadable (%2) and could not be moved aside; starting empty").arg(m_path, reason));
}

std::optional<PrefValue> FilePreferences::value(const QString &key) const
{
    const auto it = m_file.values.constFind(key);
    return it == m_file.values.cend() ? std::nullopt : std::optional<PrefValue>(*it);
}

bool FilePreferences::setValue(const QString &key, const PrefValue &value)
{
    m_file.values.insert(key, value);
    m_file.otherEntries.remove(key);
    return persist(key);
}

bool FilePreferences::remove(const QString &key)
{
    const bool had = m_file.values.remove(key) > 0 || m_file.otherEntries.contains(key);
    if (!had)
        return true;
    m_file.otherEntries.remove(key);
    return persist(key);
}

bool FilePreferences::endBatch()
{
    if (m_batchDepth == 0 || --m_batchDepth > 0 || m_batchKeys.isEmpty())
        return true;
    const QString keys = m_batchKeys.join(QStringLiteral("\", \""));
    m_batchKeys.clear();
    return persist(keys);
}

bool FilePreferences::persist(const QString &key)
{
    if (m_batchDepth > 0) {
        if (!m_batchKeys.contains(key))
            m_batchKeys.append(key);
        return true;
    }
    QString error = m_readError;
    if (error.isEmpty() && paths::ensureDir(m_folder, &error)
        && paths::writeFileAtomically(m_path, encodePreferences(m_file), &error))
        return true;
    // Values are never logged: some keys belong to an account.
    logLine(QStringLiteral("could not save after changing \"%1\": %2").arg(key, error));
    return false;
}

} // namespace tavoni::prefs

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
    , m_path(QDir(folder).filePath(fileName))
{
    load();
}

void FilePreferences::load()
{
    const QFileInfo info(m_path);
    if (!info.exists() && !info.isSymLink())
        return;
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly))
        return setAside(file.errorString());
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return setAside(file.errorString());
    QString error;
    auto values = decodePreferences(bytes, &error);
    if (!values)
        return setAside(error);
    m_values = std::move(*values);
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
    const auto it = m_values.constFind(key);
    return it == m_values.cend() ? std::nullopt : std::optional<PrefValue>(*it);
}

bool FilePreferences::setValue(const QString &key, const PrefValue &value)
{
    m_values.insert(key, value);
    return persist(key);
}

bool FilePreferences::remove(const QString &key)
{
    if (!m_values.remove(key))
        return true;
    return persist(key);
}

bool FilePreferences::persist(const QString &key)
{
    QString error;
    if (paths::ensureDir(m_folder, &error) && paths::writeFileAtomically(m_path, encodePreferences(m_values), &error))
        return true;
    // Values are never logged: some keys belong to an account.
    logLine(QStringLiteral("could not save after changing \"%1\": %2").arg(key, error));
    return false;
}

} // namespace tavoni::prefs

#include "host/placement_store.h"

#include "platform/paths/private_files.h"

#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <sys/stat.h>

namespace tavoni::host {

namespace {

const QString kKey = QStringLiteral("WindowPlacement");

// Folders the app creates are private; existing ones are left as they are.
void makePrivatePath(const QString &folder)
{
    const QFileInfo info(folder);
    if (info.exists() || info.isRoot())
        return;
    makePrivatePath(info.absolutePath());
    ::mkdir(QFile::encodeName(folder).constData(), 0700);
}

QString defaultSettingsPath()
{
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Tavoni"), QStringLiteral("Tavoni"))
        .fileName();
}

} // namespace

SettingsPlacementStore::SettingsPlacementStore()
    : SettingsPlacementStore(defaultSettingsPath())
{
}

SettingsPlacementStore::SettingsPlacementStore(QString filePath)
    : m_filePath(std::move(filePath))
{
}

QByteArray SettingsPlacementStore::load() const
{
    const QSettings settings(m_filePath, QSettings::IniFormat);
    return settings.value(kKey).toByteArray();
}

void SettingsPlacementStore::save(const QByteArray &record)
{
    makePrivatePath(QFileInfo(m_filePath).absolutePath());
    // QSettings writes a new file with the umask's permissions and keeps those of an existing one, so the file is
    // made 0600 before it ever holds anything.
    if (!QFileInfo::exists(m_filePath) && !QFileInfo(m_filePath).isSymLink())
        paths::createPrivateFile(m_filePath);
    QSettings settings(m_filePath, QSettings::IniFormat);
    settings.setValue(kKey, record);
}

} // namespace tavoni::host

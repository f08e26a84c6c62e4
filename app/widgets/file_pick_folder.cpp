#include "app/widgets/file_pick_folder.h"

#include <QDir>
#include <QFileInfo>

namespace tavoni {

FilePickFolder::FilePickFolder(QString home)
    : m_home(std::move(home))
{
}

QUrl FilePickFolder::startFolder() const
{
    // A folder moved or removed since the last pick would open the dialog nowhere.
    const QString folder = !m_last.isEmpty() && QFileInfo(m_last).isDir() ? m_last : m_home;
    return QUrl::fromLocalFile(folder);
}

void FilePickFolder::remember(const QString &pickedPath)
{
    if (!pickedPath.isEmpty())
        m_last = QFileInfo(pickedPath).absolutePath();
}

const state::ServiceProvider<FilePickFolder> filePickFolderProvider { QStringLiteral("filePickFolder"),
    state::Lifetime::KeepAlive, [](state::Ref &) {
        return new state::Service<FilePickFolder>(std::make_unique<FilePickFolder>(QDir::homePath()));
    } };

} // namespace tavoni

#pragma once

#include "platform/state/service.h"

#include <QString>
#include <QUrl>

namespace tavoni {

/// Where the file-open dialog starts: the folder of the last file picked in this run, or the user's home. Never
/// the program's working folder, which means nothing to the user.
class FilePickFolder
{
public:
    explicit FilePickFolder(QString home);

    /// The last pick's folder while it still exists, else the home folder.
    QUrl startFolder() const;
    /// Notes the folder of a picked file; a pick without a local path changes nothing.
    void remember(const QString &pickedPath);

private:
    QString m_home;
    QString m_last;
};

/// One for the run, starting at the user's home.
extern const state::ServiceProvider<FilePickFolder> filePickFolderProvider;

} // namespace tavoni

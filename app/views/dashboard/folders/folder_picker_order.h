#pragma once

#include "app/models/lecture.h"
#include "app/services/library/folder.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace tavoni {

/// The default folder first, then folders by their newest lecture, newest first, then folders without lectures.
/// Folders that tie keep the folder list's order.
QList<Folder> orderFoldersByRecentUse(const QList<Folder> &folders, const QList<Lecture> &lectures);

/// Moves the folders named in `createdIds` (newest first) right after the first default folder, in that order; at
/// the start when there is no default folder. Ids of folders not in the list are skipped.
QList<Folder> placeCreatedAfterDefault(QList<Folder> folders, const QStringList &createdIds);

/// The chip order of one open form: fixed once both lists are known, so the chips never jump under the user's
/// finger while a lecture is added; folders that appear later go to the end.
class FrozenFolderOrder
{
public:
    /// Until both lists are known the recent-use order is computed anew and nothing is remembered.
    QList<Folder> order(const QList<Folder> &folders, const QList<Lecture> &lectures, bool bothLoaded);

private:
    std::optional<QStringList> m_ids;
};

} // namespace tavoni

/*
 * Works out the order in which folders are offered. One function sorts by recent use, a second
 * pulls newly created folders up behind the default one, and `FrozenFolderOrder` remembers the
 * first order computed from complete data. The two functions are pure and return new lists, so
 * only `FrozenFolderOrder` holds state between calls.
 */
#include "app/views/dashboard/folders/folder_picker_order.h"

#include <QHash>

#include <algorithm>

namespace tavoni {

QList<Folder> orderFoldersByRecentUse(const QList<Folder> &folders, const QList<Lecture> &lectures)
{
    // Newest creation time per folder, gathered in one pass. Folders without lectures have no
    // entry, which is how the comparison below recognises them.
    QHash<QString, time::Instant> latest;
    for (const Lecture &lecture : lectures) {
        if (!lecture.folderId)
            continue;
        const auto found = latest.constFind(*lecture.folderId);
        if (found == latest.constEnd() || *found < lecture.createdAt)
            latest.insert(*lecture.folderId, lecture.createdAt);
    }
    QList<Folder> ordered = folders;
    std::stable_sort(ordered.begin(), ordered.end(), [&latest](const Folder &a, const Folder &b) {
        if (a.isDefault != b.isDefault)
            return a.isDefault;
        const auto dateA = latest.constFind(a.id);
        const auto dateB = latest.constFind(b.id);
        const bool hasA = dateA != latest.constEnd();
        const bool hasB = dateB != latest.constEnd();
        if (hasA != hasB)
            return hasA;
        // Here both folders have a date or neither has. Without dates this yields false both ways,
        // a tie that the stable sort leaves in list order.
        return hasA && *dateB < *dateA;
    });
    return ordered;
}

QList<Folder> placeCreatedAfterDefault(QList<Folder> folders, const QStringList &createdIds)
{
    if (createdIds.isEmpty())
        return folders;
    QList<Folder> created;
    for (const QString &id : createdIds) {
        const auto found
            = std::find_if(folders.begin(), folders.end(), [&id](const Folder &folder) { return folder.id == id; });
        if (found == folders.end())
            continue;
        created.append(*found);
        // Taking the folder out of the list keeps it from appearing twice once it is inserted
        // again below.
        folders.erase(found);
    }
    const auto firstDefault
        = std::find_if(folders.begin(), folders.end(), [](const Folder &folder) { return folder.isDefault; });
    // Computed after the removals, since those shift positions. With [D, A, B, C], D the default,
    // and ids [C, A], the list shrinks to [D, B], `at` is 1 and the result is [D, C, A, B].
    const qsizetype at = firstDefault == folders.end() ? 0 : (firstDefault - folders.begin()) + 1;
    for (qsizetype i = 0; i < created.size(); ++i)
        folders.insert(at + i, created.at(i));
    return folders;
}

QList<Folder> FrozenFolderOrder::order(const QList<Folder> &folders, const QList<Lecture> &lectures, bool bothLoaded)
{
    if (!m_ids) {
        QList<Folder> ordered = orderFoldersByRecentUse(folders, lectures);
        if (bothLoaded) {
            // Engaged even when the list is empty, so an empty but fully loaded list also counts
            // as fixed and later folders are appended in arrival order.
            m_ids.emplace();
            for (const Folder &folder : ordered)
                m_ids->append(folder.id);
        }
        return ordered;
    }
    QList<Folder> ordered;
    // Only ids are remembered, so the folders returned carry current data such as a new name. Ids
    // of missing folders stay in `m_ids`, and a folder that comes back takes its old place.
    for (const QString &id : std::as_const(*m_ids)) {
        const auto found
            = std::find_if(folders.begin(), folders.end(), [&id](const Folder &folder) { return folder.id == id; });
        if (found != folders.end())
            ordered.append(*found);
    }
    for (const Folder &folder : folders) {
        if (!m_ids->contains(folder.id)) {
            ordered.append(folder);
            m_ids->append(folder.id);
        }
    }
    return ordered;
}

} // namespace tavoni

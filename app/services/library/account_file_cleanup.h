#pragma once

#include "app/services/library/library_services.h"
#include "platform/async/future.h"

#include <qcoro/qcorotask.h>

#include <QJsonArray>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace tavoni {

/// Deletes what a signed-out account left in the app's folders (audio, recordings, results, shared exports), so
/// that an interrupted deletion can be finished later without ever deleting a file a later account wrote. Before
/// deleting, a run writes a journal into the cleaned folder listing each file with its size and times; later runs
/// delete only files that still match their entry, and the journal goes once nothing is left. Every check and
/// deletion walks folder handles from the cleaned folder, so a link swapped in on the way leads nowhere. A journal
/// that cannot be read is moved aside, and entries outside the folder or its top folders are dropped without
/// deleting anything, so neither blocks later runs. All runs of the process go one at a time, in call order.
/// UI thread only; one object, made by the composition root.
class AccountFileCleanup
{
public:
    /// The journal's name inside the cleaned folder.
    static inline const QString journalName = QStringLiteral("pending_account_files_v1.json");
    /// Where an unreadable journal is moved.
    static inline const QString setAsideName = QStringLiteral("pending_account_files_v1.json.unreadable");
    /// The only folders a journal entry may lie in.
    static const QStringList allowedTopFolders;

    AccountFileCleanup();

    /// Lists the files under `topFolders` of `folder` (kept result folders, protected paths and links spared),
    /// journals them together with what an earlier run left, deletes them and then the emptied sub-folders. Fails
    /// with the run's failure; the next run goes on either way.
    QCoro::Task<void> clear(QString folder, std::optional<QString> ownerUserId, QSet<QString> keptResultNames,
        ProtectedPathsSource protectedPaths, QStringList topFolders);
    /// Deletes what the journal of `folder` still lists; a journal without entries is left as it is.
    QCoro::Task<void> retry(QString folder, ProtectedPathsSource protectedPaths);

    /// The user's own folder in the shared temp folder, where the export folder and its journal live; empty (and
    /// logged) when it is a link or someone else's, and then nothing in or through it is touched.
    static QString sharedExportBase();
    /// Clears the export folder ("tavoni_export") of `sharedExportBase` for the leaving owner.
    QCoro::Task<void> clearSharedExports(std::optional<QString> ownerUserId);
    /// Finishes what an earlier clearing of the export folder left in its journal.
    QCoro::Task<void> retrySharedExports();

private:
    QCoro::Task<void> serial(std::function<QCoro::Task<void>()> run);

    async::Future<void> m_tail;
};

} // namespace tavoni

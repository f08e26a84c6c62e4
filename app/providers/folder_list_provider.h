#pragma once

#include "app/services/library/folder.h"
#include "platform/state/provider.h"
#include "platform/state/ref.h"

#include <qcoro/qcorotask.h>

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <exception>
#include <functional>

namespace tavoni {

class FolderRepository;
class FolderWatch;
class SidebarViewNotifier;

/// Passes each folder list on unchanged once `attachSample` has filed the sample lecture into the list's default
/// folder (the first one marked default), when it has one.
QList<Folder> folderListUpdates(QList<Folder> folders, const std::function<bool(const QString &)> &attachSample);

/// The folder list every screen shows: the folder repository's listen, passed through `folderListUpdates`. A
/// failure shows with the last list; the next local change lists again. The sign-in flows invalidate it at
/// sign-in, after a local wipe and at sign-out.
class FolderListNotifier : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the provider container")
    Q_PROPERTY(bool loading READ loading NOTIFY stateChanged)
    Q_PROPERTY(bool hasValue READ hasValue NOTIFY stateChanged)
    /// The last failure's text; empty once a list came after it.
    Q_PROPERTY(QString error READ error NOTIFY stateChanged)

public:
    FolderListNotifier(state::Ref ref, FolderRepository &repository, std::function<bool(const QString &)> attachSample);

    bool loading() const { return !m_hasValue && !m_failure; }
    bool hasValue() const { return m_hasValue; }
    QString error() const { return m_error; }
    const QList<Folder> &folders() const { return m_folders; }
    std::exception_ptr failure() const { return m_failure; }

Q_SIGNALS:
    void stateChanged();

private:
    void take(const QList<Folder> &folders);
    void fail(std::exception_ptr failure);

    state::Ref m_ref;
    std::function<bool(const QString &)> m_attachSample;
    QPointer<FolderWatch> m_watch;
    QList<Folder> m_folders;
    bool m_hasValue = false;
    std::exception_ptr m_failure;
    QString m_error;
};

/// Kept until invalidated; built over the run's folder repository.
extern const state::Provider<FolderListNotifier> folderListProvider;

/// Deletes the folder, and shows all lectures when the sidebar was showing it.
QCoro::Task<void> deleteFolder(FolderRepository &repository, QPointer<SidebarViewNotifier> sidebar, QString folderId);

} // namespace tavoni

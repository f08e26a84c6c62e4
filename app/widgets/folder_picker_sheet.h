#pragma once

#include "app/services/library/folder.h"
#include "platform/async/future.h"
#include "platform/state/subscription.h"

#include <qcoro/qcorotask.h>

#include <QAbstractListModel>
#include <QList>
#include <QPointer>
#include <QQmlParserStatus>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

class QQuickItem;

namespace tavoni {

namespace state {
class Container;
}

class FolderListNotifier;
class ScreenDialogs;

/// Opens the sheet "폴더 선택" over the window of `context`: every folder in the folder list's order, and a row
/// that makes a new folder on the spot. Completes with the chosen or new folder's id; none when dismissed, when
/// the new folder's answer could not be read, or when there is no window to show in.
async::Future<std::optional<QString>> showFolderPicker(QQuickItem *context);

/// What the folder picker sheet asks its questions with and creates folders through.
struct FolderPickerSheetParts
{
    /// Questions asked over the sheet; a creation ends quietly once the sheet is gone.
    QPointer<ScreenDialogs> dialogs;
    /// The new folder, or none when the server's answer is not a folder; throws on failure.
    std::function<QCoro::Task<std::optional<Folder>>(QString name)> createFolder;
    /// The retry of the folder list's read-failure banner.
    std::function<void()> refreshFolders;
};

/// The rows of the folder picker sheet and its quick create. It closes the sheet through `chosen`.
class FolderPickerSheetController : public QAbstractListModel, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT

public:
    enum Role {
        FolderIdRole = Qt::UserRole + 1,
        NameRole,
        IsDefaultRole,
    };

    explicit FolderPickerSheetController(QObject *parent = nullptr);
    ~FolderPickerSheetController() override;

    /// Follows the folder list of `container` from now on. One made by QML does so once complete, with parts over
    /// the item it sits in and the run's folder repository.
    void attach(state::Container &container);
    void setParts(FolderPickerSheetParts parts) { m_parts = std::move(parts); }

    /// The folder list as it stands; no rows while it has no value.
    void showFolders(QList<Folder> folders, bool hasValue);
    const QList<Folder> &rows() const { return m_rows; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void classBegin() override { }
    void componentComplete() override;

    Q_INVOKABLE void pick(const QString &folderId);
    /// Asks for a name and makes the folder; the sheet closes with it. A tap while one is being made does nothing.
    Q_INVOKABLE void createFolder();
    Q_INVOKABLE void refreshFolders();

Q_SIGNALS:
    /// The sheet closes with this folder; empty closes it with none.
    void chosen(const QString &folderId);

private:
    static QCoro::Task<void> runCreate(QPointer<FolderPickerSheetController> self);
    void followList();
    void pullList();

    FolderPickerSheetParts m_parts;
    state::Listener<FolderListNotifier> m_folderList;
    QMetaObject::Connection m_listChanges;
    QList<Folder> m_rows;
    bool m_createBusy = false;
};

} // namespace tavoni

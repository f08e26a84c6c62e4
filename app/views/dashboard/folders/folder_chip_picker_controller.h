#pragma once

#include "app/models/lecture.h"
#include "app/services/library/folder.h"
#include "app/views/dashboard/folders/folder_picker_order.h"
#include "platform/state/subscription.h"

#include <qcoro/qcorotask.h>

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QQmlParserStatus>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

namespace tavoni {

namespace state {
class Container;
}

class FolderListNotifier;
class FrameScheduler;
class LectureListNotifier;
class ScreenDialogs;

/// What the chip picker asks its questions with and creates folders through.
struct FolderChipPickerParts
{
    /// The form's dialogs; a creation ends quietly once they are gone.
    QPointer<ScreenDialogs> dialogs;
    /// Clearing a vanished choice waits for the frame that showed the new list.
    FrameScheduler *frames = nullptr;
    /// The new folder, or none when the server's answer is not a folder; throws on failure.
    std::function<QCoro::Task<std::optional<Folder>>(QString name)> createFolder;
    /// The retry of the folder list's read-failure banner.
    std::function<void()> refreshFolders;
};

/// The folder chips of a form that starts a lecture: the default folder first, then folders by recent use in an
/// order that stays still while the form is open, with folders made here right after the default. It reports the
/// user's choice through `chosen` and leaves the choice itself to the form (`selectedFolderId`).
class FolderChipPickerController : public QAbstractListModel, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    /// The form's folder; empty means the default folder.
    Q_PROPERTY(QString selectedFolderId READ selectedFolderId WRITE setSelectedFolderId NOTIFY selectedFolderIdChanged)
    /// A folder made from the create chip is waiting for the server.
    Q_PROPERTY(bool creating READ creating NOTIFY createStateChanged)
    /// The create chip takes taps: nothing is being made and the folder list is known.
    Q_PROPERTY(bool canCreate READ canCreate NOTIFY createStateChanged)
    Q_PROPERTY(QString createLabel READ createLabel NOTIFY createStateChanged)

public:
    enum Role {
        FolderIdRole = Qt::UserRole + 1,
        LabelRole,
        SelectedRole,
        IsDefaultRole,
    };

    explicit FolderChipPickerController(QObject *parent = nullptr);
    ~FolderChipPickerController() override;

    /// Follows the folder list and the lecture list of `container` from now on. One made by QML does so once
    /// complete, with parts over the dialogs of the item it sits in and the run's folder repository.
    void attach(state::Container &container);
    void setParts(FolderChipPickerParts parts) { m_parts = std::move(parts); }

    /// The folder list as it stands; `hasValue` false while it loads or after it failed without a list.
    void showFolders(QList<Folder> folders, bool hasValue);
    void showLectures(QList<Lecture> lectures, bool hasValue);

    QString selectedFolderId() const { return m_selected; }
    void setSelectedFolderId(const QString &folderId);
    bool creating() const { return m_creating; }
    bool canCreate() const { return !m_creating && m_foldersHaveValue; }
    QString createLabel() const;
    /// The chips in order.
    const QList<Folder> &chips() const { return m_chips; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void classBegin() override { }
    void componentComplete() override;

    /// The default folder's chip chooses the default; another chip chooses its folder, or the default again when
    /// it is the chosen one already.
    Q_INVOKABLE void tapFolder(const QString &folderId);
    /// Asks for a name and makes the folder; a tap while one is being made does nothing.
    Q_INVOKABLE void createFolder();
    Q_INVOKABLE void refreshFolders();

Q_SIGNALS:
    /// The user's choice; empty for the default folder.
    void chosen(const QString &folderId);
    void selectedFolderIdChanged();
    void createStateChanged();

private:
    static QCoro::Task<void> runCreate(QPointer<FolderChipPickerController> self);
    void followSources();
    void pullSources();
    void rebuild();
    void clearSelectionIfMissing();
    void afterFrame(std::function<void()> action);
    void setCreating(bool creating);

    FolderChipPickerParts m_parts;
    QPointer<state::Container> m_container;
    state::Listener<FolderListNotifier> m_folderList;
    state::Listener<LectureListNotifier> m_lectureList;
    QList<QMetaObject::Connection> m_connections;

    QList<Folder> m_folders;
    bool m_foldersHaveValue = false;
    QList<Lecture> m_lectures;
    bool m_lecturesHaveValue = false;
    QString m_selected;

    FrozenFolderOrder m_order;
    std::optional<Folder> m_justCreated;
    /// Folders made here, newest first.
    QStringList m_createdIds;
    bool m_creating = false;
    bool m_createBusy = false;
    bool m_clearPending = false;
    QList<Folder> m_chips;
};

} // namespace tavoni

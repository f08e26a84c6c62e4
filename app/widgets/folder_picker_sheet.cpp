/*
 * Shows the folder sheet and serves as its list model. Once QML has completed the controller, it
 * finds the state container, builds its parts from it and follows the folder list, copying each
 * new state into its rows. A tap on a row or a finished creation emits `chosen`, and the value the
 * sheet closes with becomes the answer of showFolderPicker. Work that waits for the server holds
 * guarded pointers in place of `this`, because the sheet may close first.
 */
#include "app/widgets/folder_picker_sheet.h"

#include "app/providers/folder_list_provider.h"
#include "app/services/library/folder_repository.h"
#include "app/widgets/folder_name_input.h"
#include "app/widgets/modal_host.h"
#include "app/widgets/screen_dialogs.h"
#include "platform/async/guard.h"
#include "platform/async/spawn.h"
#include "platform/state/container.h"
#include "platform/state/provider_handle.h"

#include <QQuickItem>

#include <stdexcept>

namespace tavoni {

namespace {

const QString folderPickerSheetTag = QStringLiteral("[FolderPicker] ");

QCoro::Task<std::optional<QString>> answerOf(async::Future<QVariant> closed)
{
    // A sheet closed without a value and one closed with an empty id both answer none.
    const QVariant folderId = co_await closed;
    if (!folderId.isValid() || folderId.toString().isEmpty())
        co_return std::nullopt;
    co_return folderId.toString();
}

// Takes everything by value: the sheet holding the call may close while the server works.
QCoro::Task<std::optional<Folder>> createInRun(QPointer<state::Container> run, QString name)
{
    // With the container gone there is no repository either. The throw surfaces where the task is
    // awaited, inside createFolderFromQuestion, and so ends up as an ordinary creation failure.
    FolderRepository *folders = run ? run->read(folderRepositoryProvider)->get() : nullptr;
    if (!folders)
        throw std::logic_error("no folder repository serves the folder picker");
    QCoro::Task<std::optional<Folder>> create = folders->create(std::move(name));
    co_return co_await std::move(create);
}

bool mounted(const QPointer<ScreenDialogs> &dialogs)
{
    return dialogs && dialogs->isMounted();
}

} // namespace

async::Future<std::optional<QString>> showFolderPicker(QQuickItem *context)
{
    return async::toFuture(answerOf(ModalHost::open(context, QStringLiteral("FolderPickerSheet.qml"), {})));
}

FolderPickerSheetController::FolderPickerSheetController(QObject *parent)
    : QAbstractListModel(parent)
{
}

FolderPickerSheetController::~FolderPickerSheetController() = default;

void FolderPickerSheetController::componentComplete()
{
    async::guard(folderPickerSheetTag, [this] {
        state::Container *container = state::containerServing(this);
        // Without a container the parts stay unset, so creating and refreshing do nothing and the
        // list has no rows.
        if (!container)
            return;
        FolderPickerSheetParts parts;
        // If the parent is not an item, `dialogs` stays null and a creation stops before it asks
        // for a name.
        if (auto *item = qobject_cast<QQuickItem *>(parent()))
            parts.dialogs = new ModalScreenDialogs(item, this);
        QPointer<state::Container> run(container);
        // The lambda is no coroutine itself: it hands copies to createInRun, whose frame then
        // needs nothing from the lambda.
        parts.createFolder = [run](QString name) { return createInRun(run, std::move(name)); };
        parts.refreshFolders = [run] {
            if (FolderRepository *folders = run ? run->read(folderRepositoryProvider)->get() : nullptr)
                async::spawn(folders->forceRefresh(), folderPickerSheetTag);
        };
        setParts(std::move(parts));
        attach(*container);
    });
}

void FolderPickerSheetController::attach(state::Container &container)
{
    // An invalidated list (at sign-in, on a new refresh epoch) comes back as a new instance: follow that one.
    m_folderList = container.listen(folderListProvider, [self = QPointer<FolderPickerSheetController>(this)] {
        if (self)
            self->followList();
    });
    followList();
}

void FolderPickerSheetController::followList()
{
    // Drops the connection to the previous notifier, so that a replaced list can no longer trigger
    // a pull.
    disconnect(m_listChanges);
    if (FolderListNotifier *folders = m_folderList.get()) {
        m_listChanges = connect(folders, &FolderListNotifier::stateChanged, this,
            async::guarded(folderPickerSheetTag, this, &FolderPickerSheetController::pullList));
    }
    // The signal tells of later changes only, so the present state is read here; with no notifier
    // this clears the rows.
    pullList();
}

void FolderPickerSheetController::pullList()
{
    const FolderListNotifier *folders = m_folderList.get();
    const bool known = folders && folders->hasValue();
    showFolders(known ? folders->folders() : QList<Folder>(), known);
}

void FolderPickerSheetController::showFolders(QList<Folder> folders, bool hasValue)
{
    // The rows are replaced as a whole, and the swap must stay between the begin and end calls for
    // views to keep in step with the model.
    beginResetModel();
    m_rows = hasValue ? std::move(folders) : QList<Folder>();
    endResetModel();
}

void FolderPickerSheetController::pick(const QString &folderId)
{
    async::guard(folderPickerSheetTag, [&] {
        // An empty id in `chosen` means closing with no folder, so it must not come from a tap on
        // a row.
        if (!folderId.isEmpty())
            Q_EMIT chosen(folderId);
    });
}

void FolderPickerSheetController::refreshFolders()
{
    async::guard(folderPickerSheetTag, [&] {
        if (m_parts.refreshFolders)
            m_parts.refreshFolders();
    });
}

void FolderPickerSheetController::createFolder()
{
    async::guard(folderPickerSheetTag, [&] {
        // A second create while the first is still with the server would make the folder twice.
        if (m_createBusy || !m_parts.createFolder)
            return;
        // Set before the task is made: QCoro tasks start running at once, and one that finishes
        // without waiting clears the flag before this function goes on. Setting it afterwards
        // would leave the sheet busy for good.
        m_createBusy = true;
        async::spawn(runCreate(QPointer<FolderPickerSheetController>(this)), folderPickerSheetTag);
    });
}

QCoro::Task<void> FolderPickerSheetController::runCreate(QPointer<FolderPickerSheetController> self)
{
    // Copied out of the controller, so that it can still be checked after the wait when `self` is
    // gone. `self` itself must be alive on entry.
    const QPointer<ScreenDialogs> dialogs = self->m_parts.dialogs;
    QCoro::Task<QuickFolderCreation> run
        = createFolderFromQuestion(dialogs, self->m_parts.createFolder, [self] { return !self.isNull(); });
    const QuickFolderCreation outcome = co_await std::move(run);
    // Cleared ahead of the branches below, so that a stopped or failed creation leaves the sheet
    // open and ready for another try.
    if (self)
        self->m_createBusy = false;
    if (!self || !mounted(dialogs)) {
        // The sheet is gone: the failure is still worth a log line, but there is nothing to show it on.
        if (outcome.failure)
            reportFolderCreateFailure({}, folderPickerSheetTag, outcome.failure);
        co_return;
    }
    if (outcome.stopped)
        co_return;
    if (outcome.failure) {
        reportFolderCreateFailure(dialogs, folderPickerSheetTag, outcome.failure);
        co_return;
    }
    // When the server's answer was not a folder, the empty id still closes the sheet, and the
    // picker answers none.
    Q_EMIT self->chosen(outcome.folder ? outcome.folder->id : QString());
}

int FolderPickerSheetController::rowCount(const QModelIndex &parent) const
{
    // The list is flat: rows have no children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant FolderPickerSheetController::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Folder &folder = m_rows.at(index.row());
    switch (role) {
    case FolderIdRole:
        return folder.id;
    case NameRole:
        return folder.name;
    case IsDefaultRole:
        return folder.isDefault;
    default:
        return {};
    }
}

QHash<int, QByteArray> FolderPickerSheetController::roleNames() const
{
    return {
        { FolderIdRole, "folderId" },
        { NameRole, "name" },
        { IsDefaultRole, "isDefault" },
    };
}

} // namespace tavoni

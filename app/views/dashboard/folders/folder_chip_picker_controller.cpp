/*
 * Turns the folder list and the lecture list into one row of chips and reports taps on it. A
 * change in either list leads through pullSources and showFolders to rebuild, where the chips are
 * ordered, completed with a folder just made, and put into the model. A tap or a finished creation
 * only emits chosen; the selection changes when the form writes it back through
 * setSelectedFolderId, which rebuilds again. Parts have to be set before attach, which pulls the
 * lists at once.
 */
#include "app/views/dashboard/folders/folder_chip_picker_controller.h"

#include "app/providers/folder_list_provider.h"
#include "app/providers/lecture_list_provider.h"
#include "app/services/library/folder_repository.h"
#include "app/views/dashboard/folders/folder_dialogs.h"
#include "app/widgets/frame_scheduler.h"
#include "app/widgets/screen_dialogs.h"
#include "platform/async/guard.h"
#include "platform/async/spawn.h"
#include "platform/state/container.h"
#include "platform/state/provider_handle.h"

#include <QQuickItem>

#include <algorithm>

namespace tavoni {

namespace {

const QString folderChipPickerControllerTag = QStringLiteral("[FolderChipPicker] ");

bool listsFolder(const QList<Folder> &folders, const QString &id)
{
    return std::any_of(folders.begin(), folders.end(), [&id](const Folder &folder) { return folder.id == id; });
}

// Takes everything by value: the picker holding the call may close while the server works.
QCoro::Task<std::optional<Folder>> createInRun(QPointer<state::Container> run, QString name)
{
    // The container may be gone by the time this is called. Since this is a coroutine, the
    // exception below reaches the caller when it awaits the task, not at the call itself.
    FolderRepository *folders = run ? run->read(folderRepositoryProvider)->get() : nullptr;
    if (!folders)
        throw std::logic_error("no folder repository serves the picker");
    QCoro::Task<std::optional<Folder>> create = folders->create(std::move(name));
    co_return co_await std::move(create);
}

} // namespace

FolderChipPickerController::FolderChipPickerController(QObject *parent)
    : QAbstractListModel(parent)
{
}

FolderChipPickerController::~FolderChipPickerController() = default;

void FolderChipPickerController::componentComplete()
{
    async::guard(folderChipPickerControllerTag, [this] {
        // A picker attached by hand before completion keeps its container and its parts.
        if (m_container)
            return;
        state::Container *container = state::containerServing(this);
        if (!container)
            return;
        FolderChipPickerParts parts;
        if (auto *item = qobject_cast<QQuickItem *>(parent()))
            parts.dialogs = new ModalScreenDialogs(item, this);
        parts.frames = container->read(frameSchedulerProvider)->get();
        // The callbacks below can be called after the container is gone, so they hold a QPointer
        // and check it each time.
        QPointer<state::Container> run(container);
        parts.createFolder = [run](QString name) { return createInRun(run, std::move(name)); };
        parts.refreshFolders = [run] {
            if (FolderRepository *folders = run ? run->read(folderRepositoryProvider)->get() : nullptr)
                async::spawn(folders->forceRefresh(), folderChipPickerControllerTag);
        };
        // Parts go in first: attach rebuilds straight away, and clearing a missing choice there
        // already needs the frame scheduler.
        setParts(std::move(parts));
        attach(*container);
    });
}

void FolderChipPickerController::attach(state::Container &container)
{
    m_container = &container;
    // An invalidated list (at sign-in, on a new refresh epoch) comes back as a new instance: follow that one.
    const auto again = [self = QPointer<FolderChipPickerController>(this)] {
        if (self)
            self->followSources();
    };
    m_folderList = container.listen(folderListProvider, again);
    m_lectureList = container.listen(lectureListProvider, again);
    followSources();
}

void FolderChipPickerController::followSources()
{
    // This runs when either list is replaced, so the other one is usually still the same instance.
    // Without disconnecting, that one would be connected twice and pull twice for each change.
    for (const QMetaObject::Connection &connection : std::as_const(m_connections))
        disconnect(connection);
    m_connections.clear();
    const auto pull = async::guarded(folderChipPickerControllerTag, this, &FolderChipPickerController::pullSources);
    if (FolderListNotifier *folders = m_folderList.get())
        m_connections.append(connect(folders, &FolderListNotifier::stateChanged, this, pull));
    if (LectureListNotifier *lectures = m_lectureList.get())
        m_connections.append(connect(lectures, &LectureListNotifier::stateChanged, this, pull));
    // The signals tell only of later changes; a value the instance already holds has to be read
    // here.
    pullSources();
}

void FolderChipPickerController::pullSources()
{
    const FolderListNotifier *folders = m_folderList.get();
    const LectureListNotifier *lectures = m_lectureList.get();
    const bool foldersKnown = folders && folders->hasValue();
    // Set directly and not through showLectures, so that showFolders rebuilds once with both lists
    // new, not in between with one new and one old.
    m_lectures = lectures && lectures->hasValue() ? lectures->lectures() : QList<Lecture>();
    m_lecturesHaveValue = lectures && lectures->hasValue();
    showFolders(foldersKnown ? folders->folders() : QList<Folder>(), foldersKnown);
}

void FolderChipPickerController::showFolders(QList<Folder> folders, bool hasValue)
{
    // canCreate depends on m_foldersHaveValue, so it is read before and after the change to signal
    // only a real difference.
    const bool couldCreate = canCreate();
    m_folders = std::move(folders);
    m_foldersHaveValue = hasValue;
    if (couldCreate != canCreate())
        Q_EMIT createStateChanged();
    rebuild();
}

void FolderChipPickerController::showLectures(QList<Lecture> lectures, bool hasValue)
{
    m_lectures = std::move(lectures);
    m_lecturesHaveValue = hasValue;
    rebuild();
}

void FolderChipPickerController::setSelectedFolderId(const QString &folderId)
{
    async::guard(folderChipPickerControllerTag, [&] {
        // Stops here when the form writes back the value already held, so no signal or rebuild
        // follows.
        if (folderId == m_selected)
            return;
        m_selected = folderId;
        Q_EMIT selectedFolderIdChanged();
        rebuild();
    });
}

QString FolderChipPickerController::createLabel() const
{
    return m_creating ? QStringLiteral("만드는 중…") : QStringLiteral("+ 새 폴더");
}

void FolderChipPickerController::rebuild()
{
    clearSelectionIfMissing();
    QList<Folder> chips = m_order.order(m_folders, m_lectures, m_foldersHaveValue && m_lecturesHaveValue);
    // The server answered the create before the folder list was read again: show the folder meanwhile.
    if (m_justCreated && !listsFolder(chips, m_justCreated->id))
        chips.append(*m_justCreated);
    chips = placeCreatedAfterDefault(std::move(chips), m_createdIds);
    if (m_justCreated && listsFolder(m_folders, m_justCreated->id)) {
        const QString id = m_justCreated->id;
        afterFrame([this, id] {
            if (m_justCreated && m_justCreated->id == id)
                m_justCreated.reset();
        });
    }
    // A new choice alone only relights the chips: making them anew would drop the chip whose tap is still being
    // delivered, and the window then lets the next click go by.
    if (chips == m_chips) {
        // With no chips the last row would be -1, which is no valid index.
        if (!m_chips.isEmpty())
            Q_EMIT dataChanged(index(0), index(int(m_chips.size()) - 1), { SelectedRole });
        return;
    }
    beginResetModel();
    m_chips = std::move(chips);
    endResetModel();
}

void FolderChipPickerController::clearSelectionIfMissing()
{
    // A list without a value proves nothing about a missing folder, so the choice stays while it
    // loads. m_clearPending keeps several rebuilds before the frame from asking more than once.
    if (!m_foldersHaveValue || m_selected.isEmpty() || m_clearPending || listsFolder(m_folders, m_selected))
        return;
    // A folder just made may be chosen before the server's list holds it; it must not count as
    // missing.
    if (m_justCreated && m_justCreated->id == m_selected)
        return;
    m_clearPending = true;
    const QString id = m_selected;
    // The form is asked to fall back to the default; m_selected itself is left alone. If another
    // folder was chosen before the frame, nothing is sent.
    afterFrame([this, id] {
        m_clearPending = false;
        if (m_selected == id)
            Q_EMIT chosen(QString());
    });
}

void FolderChipPickerController::afterFrame(std::function<void()> action)
{
    if (!m_parts.frames)
        return;
    // The picker's item carries the frame: once the form closes the action is dropped with it.
    m_parts.frames->afterNextFrame(
        qobject_cast<QQuickItem *>(parent()), [self = QPointer<FolderChipPickerController>(this), action] {
            if (self)
                action();
        });
}

void FolderChipPickerController::tapFolder(const QString &folderId)
{
    async::guard(folderChipPickerControllerTag, [&] {
        const auto found = std::find_if(
            m_chips.begin(), m_chips.end(), [&folderId](const Folder &folder) { return folder.id == folderId; });
        if (found == m_chips.end())
            return;
        // With f1 selected, tapping f1 reports an empty id and tapping f2 reports f2. The default
        // folder is always reported as empty, never by its own id.
        if (found->isDefault || folderId == m_selected) {
            Q_EMIT chosen(QString());
            return;
        }
        Q_EMIT chosen(folderId);
    });
}

void FolderChipPickerController::refreshFolders()
{
    async::guard(folderChipPickerControllerTag, [&] {
        if (m_parts.refreshFolders)
            m_parts.refreshFolders();
    });
}

void FolderChipPickerController::createFolder()
{
    async::guard(folderChipPickerControllerTag, [&] {
        // canCreate() alone is not enough: m_creating turns true only when the callback in
        // runCreate is called, while m_createBusy covers the time from the tap on, including the
        // question.
        if (m_createBusy || !canCreate() || !m_parts.createFolder)
            return;
        // Set before the call, because a QCoro task runs at once up to its first suspension and
        // runCreate clears the flag when it ends.
        m_createBusy = true;
        async::spawn(runCreate(QPointer<FolderChipPickerController>(this)), folderChipPickerControllerTag);
    });
}

void FolderChipPickerController::setCreating(bool creating)
{
    if (creating == m_creating)
        return;
    m_creating = creating;
    Q_EMIT createStateChanged();
}

// Static and given a QPointer, since the picker may be destroyed while this is suspended; `self`
// has to be checked again after the co_await.
QCoro::Task<void> FolderChipPickerController::runCreate(QPointer<FolderChipPickerController> self)
{
    const QPointer<ScreenDialogs> dialogs = self->m_parts.dialogs;
    QCoro::Task<QuickFolderCreation> run = createFolderFromQuestion(dialogs, self->m_parts.createFolder, [self] {
        if (!self)
            return false;
        self->setCreating(true);
        return true;
    });
    const QuickFolderCreation outcome = co_await std::move(run);
    // With the picker gone there is no state to update, but a failure is still reported, without
    // dialogs.
    if (!self) {
        if (outcome.failure)
            reportFolderCreateFailure({}, folderChipPickerControllerTag, outcome.failure);
        co_return;
    }
    // Cleared ahead of the branches, so the create chip takes taps again after a failure, an empty
    // outcome or a new folder alike.
    self->m_createBusy = false;
    self->setCreating(false);
    if (outcome.failure) {
        reportFolderCreateFailure(dialogs, folderChipPickerControllerTag, outcome.failure);
        co_return;
    }
    if (!outcome.folder)
        co_return;
    self->m_justCreated = *outcome.folder;
    // Removing first keeps each id in the list once, with the newest in front: after a, then b, it
    // holds b, a.
    self->m_createdIds.removeAll(outcome.folder->id);
    self->m_createdIds.prepend(outcome.folder->id);
    // The chip has to exist before the choice is reported, as the form may answer chosen by
    // setting the selection right away. m_justCreated is already set by then, which keeps that
    // selection from being cleared as missing.
    self->rebuild();
    Q_EMIT self->chosen(outcome.folder->id);
}

int FolderChipPickerController::rowCount(const QModelIndex &parent) const
{
    // The list is flat, so a valid parent, meaning a chip, has no rows of its own.
    return parent.isValid() ? 0 : int(m_chips.size());
}

QVariant FolderChipPickerController::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_chips.size())
        return {};
    const Folder &folder = m_chips.at(index.row());
    switch (role) {
    case FolderIdRole:
        return folder.id;
    case LabelRole:
        return folder.name;
    case SelectedRole:
        // An empty selection stands for the default folder, so its chip is lit then too, though
        // its id does not match.
        return folder.id == m_selected || (folder.isDefault && m_selected.isEmpty());
    case IsDefaultRole:
        return folder.isDefault;
    default:
        return {};
    }
}

QHash<int, QByteArray> FolderChipPickerController::roleNames() const
{
    return {
        { FolderIdRole, "folderId" },
        { LabelRole, "label" },
        { SelectedRole, "selected" },
        { IsDefaultRole, "isDefault" },
    };
}

} // namespace tavoni

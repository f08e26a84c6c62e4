/*
 * Works out the chip's text from the folder id and the folder list on each read, with no cached
 * copy. A new id, a new notifier and a changed list therefore only emit `textChanged`, which makes
 * the view read `text` again. The list is subscribed to in `componentComplete`; before that, or
 * when no container serves the object, the text comes from an empty list.
 */
#include "app/views/detail/detail_folder_label.h"

#include "app/providers/folder_list_provider.h"
#include "app/views/detail/entry/lecture_detail_logic.h"
#include "platform/async/guard.h"
#include "platform/state/container.h"
#include "platform/state/provider_handle.h"

namespace tavoni {

namespace {

const QString detailFolderLabelTag = QStringLiteral("[DetailFolderLabel] ");

} // namespace

DetailFolderLabel::DetailFolderLabel(QObject *parent)
    : QObject(parent)
{
}

void DetailFolderLabel::setFolderId(const QVariant &folderId)
{
    if (folderId == m_folderId)
        return;
    m_folderId = folderId;
    Q_EMIT textChanged();
}

void DetailFolderLabel::componentComplete()
{
    async::guard(detailFolderLabelTag, [&] {
        state::Container *run = state::containerServing(this);
        if (!run)
            return;
        m_folders = run->listen(folderListProvider, [this] {
            // A connection belongs to one notifier object, so the callback connects to whichever
            // one the listener holds when it runs.
            if (FolderListNotifier *folders = m_folders.get())
                connect(folders, &FolderListNotifier::stateChanged, this, &DetailFolderLabel::textChanged);
            Q_EMIT textChanged();
        });
        connect(m_folders.get(), &FolderListNotifier::stateChanged, this, &DetailFolderLabel::textChanged);
        Q_EMIT textChanged();
    });
}

QString DetailFolderLabel::text() const
{
    FolderListNotifier *folders = m_folders.get();
    const QList<Folder> known = folders && folders->hasValue() ? folders->folders() : QList<Folder> {};
    // Null and undefined from QML both mean no folder; `toString` alone would turn them into an
    // empty id.
    const std::optional<QString> folderId
        = m_folderId.isNull() || !m_folderId.isValid() ? std::nullopt : std::optional(m_folderId.toString());
    return detailFolderLabel(folderId, known);
}

} // namespace tavoni

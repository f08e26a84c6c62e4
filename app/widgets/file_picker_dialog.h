#pragma once

#include "app/widgets/file_picker.h"
#include "app/widgets/file_saver.h"

#include <QObject>
#include <QPointer>
#include <QUrl>

class QQuickItem;

namespace tavoni {

class FilePickFolder;

/// The desktop's file-open and file-save dialogs over the window of one screen item, as one of the kit's modal
/// surfaces (the screen's page counts as covered while one is open). Picks nothing once that item is gone. The
/// dialog starts where `folder` says and tells it where the user picked; `folder` must outlive the picker.
class DialogFilePicker final : public QObject, public FilePicker, public FileSaver
{
    Q_OBJECT

public:
    DialogFilePicker(QQuickItem *screen, FilePickFolder &folder, QObject *parent = nullptr);

    QCoro::Task<std::optional<PickedFile>> pickFile(QString title, QStringList extensions) override;
    QCoro::Task<std::optional<QString>> pickSavePath(QString suggestedName, QString extension) override;

    /// The dialog's one name filter for `extensions`. Desktop dialogs match patterns by case, so each extension
    /// is offered in lower and in upper case: a "LECTURE.MP4" from a camera stays pickable.
    static QString nameFilterFor(const QStringList &extensions);
    /// What a pick of `url` answers: its file name, and its local path (empty for a remote location); none for an
    /// empty URL (cancelled).
    static std::optional<PickedFile> pickedFrom(const QUrl &url);

private:
    QPointer<QQuickItem> m_screen;
    FilePickFolder &m_folder;
};

} // namespace tavoni

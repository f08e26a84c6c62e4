#pragma once

#include "app/services/library/folder.h"
#include "platform/http/request_failure.h"

#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QString>

#include <exception>
#include <functional>
#include <optional>

namespace tavoni {

class ScreenDialogs;

/// The longest folder name the name field takes, in characters.
inline constexpr int folderNameMaxLength = 100;

/// Asks for a folder name: the entered text without surrounding white space, at most `folderNameMaxLength`
/// characters; none when cancelled. An empty name cannot be confirmed.
QCoro::Task<std::optional<QString>> showFolderNameInput(ScreenDialogs &dialogs, QString title, QString hint,
    QString confirmLabel, std::optional<QString> initialValue = std::nullopt);

/// What a quick folder creation came to.
struct QuickFolderCreation
{
    /// No name was given, the dialogs' screen went, or `named` stopped it: nothing was sent.
    bool stopped = true;
    /// The new folder; none when the server's answer is not a folder.
    std::optional<Folder> folder;
    /// Why the creation failed; null when it did not.
    std::exception_ptr failure;
};

/// The folder pickers' quick creation: asks "새 폴더" for a name and creates the folder with `create`. `named` runs
/// once a name is given and the screen is still there; answering false stops before anything is sent.
QCoro::Task<QuickFolderCreation> createFolderFromQuestion(QPointer<ScreenDialogs> dialogs,
    std::function<QCoro::Task<std::optional<Folder>>(QString name)> create, std::function<bool()> named);

/// A failed folder step, sorted as the folder dialogs treat it. The log text of a request failure is its kind,
/// status, method and path only: never a header, a token, a body or a query.
struct FolderStepFailure
{
    /// The request behind the failure; none for anything else.
    std::optional<http::RequestFailure> request;
    QString logText;

    /// The server's sentence for the request failure.
    QString userMessage() const;
};

FolderStepFailure sortFolderStepFailure(const std::exception_ptr &caught);

/// Logs a failed folder create under `logTag` and shows the server's sentence for a request failure, the fixed one
/// for anything else, while the dialogs' screen is mounted.
void reportFolderCreateFailure(
    const QPointer<ScreenDialogs> &dialogs, const QString &logTag, std::exception_ptr failure);

} // namespace tavoni

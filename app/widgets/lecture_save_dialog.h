#pragma once

#include "app/widgets/app_dialog.h"
#include "platform/async/future.h"

#include <QString>
#include <QUrl>
#include <QVariant>
#include <QVariantMap>

#include <optional>

class QQuickItem;

namespace tavoni {

/// What the save dialog of a lecture answers: the title without surrounding white space (never empty) and the
/// chosen folder, none for the top level.
struct LectureSaveResult
{
    QString title;
    std::optional<QString> folderId;

    bool operator==(const LectureSaveResult &) const = default;
};

/// The words and parts of one save dialog.
struct LectureSaveDialogOptions
{
    QString dialogTitle;
    QString confirmLabel;
    QString fieldHint;
    QString initialTitle;
    /// The folder the chips start on; none starts on the default folder.
    std::optional<QString> initialFolderId;
    QString cancelLabel = QStringLiteral("취소");
    bool barrierDismissible = true;
    std::optional<AppDialogIcon> titleIcon;
    /// A view shown above the title field, made from this QML file with `statusNoticeProperties` (its required
    /// properties among them) in the asking item's context; none shows no notice.
    std::optional<QUrl> statusNotice;
    QVariantMap statusNoticeProperties;
};

/// The longest title the field takes.
inline constexpr int lectureTitleMaxLength = 500;

/// Asks for the title of a lecture about to be saved and its folder, over the window of `context`: the notice, an
/// auto-focused title field holding `initialTitle`, the folder chips (on `initialFolderId` until one is picked), and
/// the buttons. The confirming button (and Enter) works only while the trimmed title is not empty. None when
/// cancelled or dismissed, or when there is no window to show in.
async::Future<std::optional<LectureSaveResult>> showLectureSaveDialog(
    QQuickItem *context, LectureSaveDialogOptions options);

/// The answer of the save dialog from the value it closed with: none unless it carries a title with more than
/// white space.
std::optional<LectureSaveResult> lectureSaveAnswer(const QVariant &closedWith);

} // namespace tavoni

#pragma once

#include "app/models/lecture.h"
#include "app/services/export/export_item.h"
#include "app/widgets/screen_dialogs.h"

#include <qcoro/qcorotask.h>

#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class QQuickItem;

namespace tavoni {

class Clipboard;
class ExportItemsModel;
class FileSaver;
namespace state {
class Container;
}

/// The lecture screen's export: what to export (a sheet of the four items, each tappable once its data is there),
/// then how (a PDF file, a Markdown file or the text on the clipboard). Every outcome is said in a snack bar queued
/// behind the one on screen; a cancelled save says nothing.
class ExportPicker
{
public:
    /// The format sheet's keys.
    static inline const QString pdfKey = QStringLiteral("pdf");
    static inline const QString markdownKey = QStringLiteral("markdown");
    static inline const QString copyKey = QStringLiteral("copy");

    struct Parts
    {
        /// Asks the format question; its context is where the messages go.
        ScreenDialogs &dialogs;
        FileSaver &saver;
        Clipboard &clipboard;
        QPointer<state::Container> run;
        /// Shows the item sheet over `model`; the chosen item, none when dismissed.
        std::function<QCoro::Task<std::optional<ExportItem>>(ExportItemsModel &model)> pickItem;
        /// The PDF of an export's Markdown text.
        std::function<QCoro::Task<QByteArray>(QString markdown, QString title, bool withToc)> buildPdf;
    };

    explicit ExportPicker(Parts parts);

    /// Runs the two sheets and the chosen action for `lecture`; ends when all is done. Never throws.
    QCoro::Task<void> run(Lecture lecture);

    /// The rows of the format sheet, in order.
    static QList<ActionSheetRow> formatRows();

private:
    Parts m_parts;
};

/// The item sheet over `screen`; the chosen item, none when dismissed or when the screen is gone.
QCoro::Task<std::optional<ExportItem>> showExportItemSheet(QPointer<QQuickItem> screen, ExportItemsModel &model);

/// The picker over `screen` with the desktop's dialogs, clipboard and the theme's fonts.
QCoro::Task<void> showExportPickerOver(QPointer<QQuickItem> screen, Lecture lecture);

} // namespace tavoni

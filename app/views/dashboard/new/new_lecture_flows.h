#pragma once

#include "app/views/dashboard/actions/dashboard_actions.h"

#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QString>

#include <cstdint>
#include <optional>

namespace tavoni {

namespace state {
class Container;
}

/// The add menu's flows that bring a file: a media file from disk and a PDF that becomes a book. Each passes the
/// AI consent gate, asks what it needs, stores an upload job with a private copy of the file and hands the job to
/// the upload side, which sends it whether or not the screen is still there. A picked file that reads as no
/// lecture is refused before it is named. Nothing is stored before the user settled every question; a screen gone
/// after any step ends the flow quietly.
class NewLectureFlows
{
public:
    explicit NewLectureFlows(QPointer<state::Container> run);

    QCoro::Task<void> uploadMediaFile(DashboardScope scope);
    QCoro::Task<void> uploadPdf(DashboardScope scope);

private:
    /// What the user settled for a new lecture from a file.
    struct Intake
    {
        QString fileName;
        QString path;
        QString title;
        std::optional<QString> folderId;
        std::optional<std::int64_t> pageCount;
    };

    /// Stores the job and hands it over; a failed import is told on the screen.
    QCoro::Task<void> importAndHandOver(DashboardScope scope, Intake intake);

    QPointer<state::Container> m_run;
};

} // namespace tavoni

#pragma once

#include "app/models/lecture.h"
#include "platform/router/router.h"
#include "platform/state/service.h"

#include <qcoro/qcorotask.h>

#include <QList>
#include <QPointer>
#include <QQuickItem>
#include <QStringList>

#include <functional>

namespace tavoni {

class FilePicker;
class ScreenDialogs;

/// What a flow started from the dashboard may touch of the screen that started it. The flows outlive no screen:
/// each step after an await asks `mounted` before it touches anything else here.
struct DashboardScope
{
    /// Null once the screen is gone.
    QPointer<QObject> lifetime;
    /// The selected lectures in list order, read when asked.
    std::function<QList<Lecture>()> selectedLectures;
    /// The selected ids in the order they were selected, also those no longer listed, read when asked.
    std::function<QStringList()> selectedIds;
    /// Leaves the selection mode and clears the selection.
    std::function<void()> endSelection;
    QPointer<router::Router> router;
    /// The screen's dialogs; valid while the screen is mounted.
    ScreenDialogs *dialogs = nullptr;
    /// The screen's file-open dialog; valid while the screen is mounted.
    FilePicker *files = nullptr;
    QPointer<QQuickItem> screen;

    bool mounted() const { return !lifetime.isNull(); }
};

/// The dashboard's flows that act on lectures or bring new ones: the add menu's entries, the row buttons, the taps
/// on cards that wait for the user, the selection's actions and the guided tour's exits. The screen only decides
/// which one runs; each runs to its end on its own.
class DashboardActions
{
public:
    virtual ~DashboardActions() = default;

    virtual QCoro::Task<void> uploadMediaFile(DashboardScope scope) = 0;
    virtual QCoro::Task<void> addYoutubeLink(DashboardScope scope) = 0;
    virtual QCoro::Task<void> uploadPdf(DashboardScope scope) = 0;

    /// A card of a recording that waits to be tidied up.
    virtual QCoro::Task<void> openPendingRecording(Lecture lecture, DashboardScope scope) = 0;
    /// A failed card's tap and its failure button.
    virtual QCoro::Task<void> runFailureAction(Lecture lecture, DashboardScope scope) = 0;
    virtual QCoro::Task<void> deleteRecoveredRecording(Lecture lecture, DashboardScope scope) = 0;
    virtual QCoro::Task<void> discardFailedUpload(Lecture lecture, DashboardScope scope) = 0;
    virtual QCoro::Task<void> cancelQueuedTask(Lecture lecture, DashboardScope scope) = 0;

    virtual QCoro::Task<void> renameSelection(DashboardScope scope) = 0;
    virtual QCoro::Task<void> deleteSelection(DashboardScope scope) = 0;
    virtual QCoro::Task<void> moveSelection(DashboardScope scope) = 0;
};

/// The run's dashboard actions: the lecture flows over the run's services.
extern const state::ServiceProvider<DashboardActions> dashboardActionsProvider;

} // namespace tavoni

#pragma once

#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QString>

namespace tavoni {

class ApiService;

/// What the user did on a tour step that asks them to act.
enum class TourTry { chat, quiz };

/// The server's record of the guided tour for the signed-in account. Never fails: a failure is logged and becomes
/// the safe outcome (no tour this time, the tour comes again next time, no record of the try).
class TutorialGateService
{
public:
    explicit TutorialGateService(ApiService *api);

    /// Whether the account has not finished the tour yet; false when that cannot be told.
    QCoro::Task<bool> shouldShow();
    /// Records how the tour ended: on which 1-based step, and by which way ("skip", "browse" or an exit's name).
    QCoro::Task<void> markCompleted(int step, QString exit);
    /// Records that the user did what a step asked.
    QCoro::Task<void> markTried(TourTry tried);

private:
    QPointer<ApiService> m_api;
};

} // namespace tavoni

#pragma once

#include "app/models/app_notice.h"

#include <qcoro/qcorotask.h>

#include <QList>
#include <QPointer>

namespace tavoni {

class ApiService;

/// The backend's notices for the signed-in user. Never fails: each failure is logged and becomes the safe outcome
/// (no notices, show the one fetched, show it again next time).
class AppNoticeService
{
public:
    explicit AppNoticeService(ApiService *api);

    /// The notices to show, in the server's order; none when they cannot be fetched.
    QCoro::Task<QList<AppNotice>> fetchUnseen();
    /// Whether the notice is still unseen; true when that cannot be told, so a fetched notice is shown anyway.
    QCoro::Task<bool> stillUnseen(qint64 id);
    /// Records the notice as seen; one that could not be recorded comes back at the next visit.
    QCoro::Task<void> markSeen(qint64 id);

private:
    QCoro::Task<QList<AppNotice>> fetch();

    QPointer<ApiService> m_api;
};

} // namespace tavoni

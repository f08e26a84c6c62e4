#pragma once

#include "app/models/app_notice.h"
#include "app/services/notices/app_notice_service.h"

#include <qcoro/qcorotask.h>

#include <QList>
#include <QPointer>

#include <functional>

namespace tavoni {

class ScreenDialogs;

/// Waits until the screen is in front; false once it is gone.
using UntilFront = std::function<QCoro::Task<bool>()>;

/// Shows `notices` one after another over the screen of `dialogs`, each only while that screen is in front and only
/// when the server still has it unseen right before (another device may have confirmed it meanwhile); a notice is
/// recorded as seen once it was confirmed with "확인". Stops when the screen goes.
QCoro::Task<void> showAppNotices(
    QPointer<ScreenDialogs> dialogs, AppNoticeService service, QList<AppNotice> notices, UntilFront untilFront);

/// The dashboard's notice step: fetches the unseen notices and shows them; with none, or when they cannot be
/// fetched, ends at once.
QCoro::Task<void> showUnseenAppNotices(
    QPointer<ScreenDialogs> dialogs, AppNoticeService service, UntilFront untilFront);

} // namespace tavoni

#include "app/widgets/ai_consent_dialog.h"

#include "app/widgets/app_dialog.h"
#include "app/widgets/dialog_answers.h"

#include <qcoro/qcorotask.h>

#include <QQuickItem>

namespace tavoni {

namespace {

QCoro::Task<bool> consentAnswer(async::Future<QVariant> closed)
{
    const QVariant closedWith = co_await closed;
    co_return confirmAnswer(closedWith);
}

} // namespace

async::Future<bool> showAiConsentDialog(QQuickItem *context)
{
    AppDialogOptions options;
    options.barrierDismissible = false;
    const async::Future<QVariant> closed = AppDialog::show(context, QStringLiteral("AI 기능 이용 동의"),
        { AppDialogAction::closing(QStringLiteral("거절"), false, AppDialogActionVariant::Ghost),
            AppDialogAction::closing(QStringLiteral("동의하고 시작하기"), true, AppDialogActionVariant::Primary) },
        options);
    return async::toFuture(consentAnswer(closed));
}

} // namespace tavoni

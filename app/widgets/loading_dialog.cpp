/*
 * Opens and closes the spinner surface of one run and awaits the follow-up stage under its limit.
 * The surface arrives through a callback, and close() has nothing to act on until that has stored
 * it.
 */
#include "app/widgets/loading_dialog.h"

#include "app/widgets/modal_host.h"
#include "platform/log/log.h"

namespace tavoni::detail {

LoadingDialog::LoadingDialog(QQuickItem *context)
{
    ModalHost::open(
        context, QStringLiteral("LoadingDialog.qml"), {}, [this](QObject *surface) { m_surface = surface; });
}

void LoadingDialog::close()
{
    if (m_surface)
        QMetaObject::invokeMethod(m_surface, "close");
    // Lets the destructor's close() after an explicit one do nothing.
    m_surface.clear();
}

QCoro::Task<void> runAfterCommitted(AfterCommittedStage stage)
{
    try {
        const async::Future<void> started = startTask(stage.callback);
        QCoro::Task<void> limited = async::withTimeout(started, stage.limit);
        co_await std::move(limited);
    } catch (...) {
        log::write(QStringLiteral("[runWithLoadingDialog] 뒷정리 실패(삼킨다): ")
            + async::describeFailure(std::current_exception()));
    }
}

} // namespace tavoni::detail

#include "app/widgets/frame_scheduler.h"

#include "platform/async/guard.h"

#include <QQuickWindow>

namespace tavoni {

namespace {

const QString frameSchedulerTag = QStringLiteral("[FrameScheduler] ");

} // namespace

void WindowFrameScheduler::afterNextFrame(QQuickItem *item, std::function<void()> action)
{
    if (!item)
        return;
    QQuickWindow *window = item->window();
    if (!window) {
        // The item is the connection's context, so the wait ends with it.
        QObject::connect(item, &QQuickItem::windowChanged, item,
            async::guarded(frameSchedulerTag,
                [this, item, action = std::move(action)](
                    QQuickWindow *) mutable { afterNextFrame(item, std::move(action)); }),
            Qt::SingleShotConnection);
        return;
    }
    // frameSwapped comes from the render thread under the threaded loop; the item as context queues the action
    // onto the UI thread and drops it when the item goes first.
    QObject::connect(window, &QQuickWindow::frameSwapped, item,
        async::guarded(QStringLiteral("[frame] "), std::move(action)), Qt::SingleShotConnection);
    window->update();
}

const state::ServiceProvider<FrameScheduler> frameSchedulerProvider { QStringLiteral("frameScheduler"),
    state::Lifetime::KeepAlive,
    [](state::Ref &) { return new state::Service<FrameScheduler>(std::make_unique<WindowFrameScheduler>()); } };

} // namespace tavoni

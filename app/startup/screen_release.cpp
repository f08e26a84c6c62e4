#include "app/startup/screen_release.h"

#include "platform/async/guard.h"
#include "platform/memory/heap_retention.h"
#include "platform/router/router.h"

#include <QQmlEngine>

namespace tavoni {

namespace {

const QString screenReleaseTag = QStringLiteral("[nav] ");

} // namespace

ScreenRelease::ScreenRelease(
    router::Router &router, std::function<void()> release, std::chrono::milliseconds settle, QObject *parent)
    : QObject(parent)
    , m_release(std::move(release))
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(settle);
    connect(&m_timer, &QTimer::timeout, this, async::guarded(screenReleaseTag, this, &ScreenRelease::scheduled));
    const auto left = async::guarded(screenReleaseTag, [this] { m_timer.start(); });
    connect(&router, &router::Router::pagePopped, this, left);
    connect(&router, &router::Router::stackReset, this, left);
}

void ScreenRelease::scheduled()
{
    m_release();
}

void releaseLeftScreens(QQmlEngine &engine)
{
    engine.collectGarbage();
    // The collection only queues the deletes of what it let go; trimmed now, the cache would keep every type
    // those objects still held.
    QMetaObject::invokeMethod(&engine,
        async::guarded(screenReleaseTag,
            [&engine] {
                engine.trimComponentCache();
                memory::releaseFreedHeap();
            }),
        Qt::QueuedConnection);
}

} // namespace tavoni

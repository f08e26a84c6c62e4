#include "platform/async/next_turn.h"

#include "platform/async/guard.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QThread>

namespace tavoni::async {

namespace {

// Turns are queued to an object of our own so that draining them touches no one else's posted events.
QObject &receiver()
{
    static QObject *object = [] {
        auto *o = new QObject;
        if (auto *app = QCoreApplication::instance())
            o->moveToThread(app->thread());
        return o;
    }();
    return *object;
}

int pendingTurns = 0;

} // namespace

void postToNextTurn(std::function<void()> work)
{
    assertLoopThread("postToNextTurn");
    ++pendingTurns;
    QMetaObject::invokeMethod(
        &receiver(),
        [work = std::move(work)] {
            --pendingTurns;
            guard(QStringLiteral("[async] "), work);
        },
        Qt::QueuedConnection);
}

void runPostedTurns()
{
    // A turn that keeps posting new turns forever would hang the caller; the bound turns that into a visible stall.
    for (int round = 0; pendingTurns > 0 && round < 100000; ++round)
        QCoreApplication::sendPostedEvents(&receiver(), QEvent::MetaCall);
}

void assertLoopThread(const char *what)
{
    const QCoreApplication *app = QCoreApplication::instance();
    if (app && QThread::currentThread() != app->thread())
        qFatal("[async] %s was called from another thread than the event loop's", what);
}

} // namespace tavoni::async

// Preloaded into a Qt Quick program the benchmark cannot change: writes "startup-probe: frame <ns>" (monotonic
// clock) to standard error for every frame any of its Qt Quick windows shows.

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QQuickWindow>
#include <QSet>

#include <cstdio>
#include <time.h>
#include <unistd.h>

namespace {

void reportFrame()
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    char line[64];
    const int length = std::snprintf(line, sizeof line, "startup-probe: frame %lld\n",
        static_cast<long long>(now.tv_sec) * 1'000'000'000LL + now.tv_nsec);
    // Straight to the descriptor: the program's own log lines go there unbuffered too, so the order holds.
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, line, std::size_t(length));
}

/// Sees every event of the program; the first one a Qt Quick window gets (long before its first frame) hooks it.
class WindowWatcher : public QObject
{
public:
    using QObject::QObject;

    bool eventFilter(QObject *object, QEvent *event) override
    {
        if (object->isWindowType() && !m_hooked.contains(object)) {
            if (auto *window = qobject_cast<QQuickWindow *>(object)) {
                m_hooked.insert(object);
                // Direct: the render thread swaps, and the time is the swap's.
                connect(window, &QQuickWindow::frameSwapped, window, &reportFrame, Qt::DirectConnection);
            }
        }
        return QObject::eventFilter(object, event);
    }

private:
    QSet<QObject *> m_hooked;
};

void installWatcher()
{
    QCoreApplication *application = QCoreApplication::instance();
    application->installEventFilter(new WindowWatcher(application));
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(installWatcher)

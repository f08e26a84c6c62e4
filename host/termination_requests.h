#pragma once

#include <QObject>

class QSocketNotifier;

namespace tavoni::host {

/// Turns SIGTERM and SIGINT (the session ending, `kill`, Ctrl+C in a terminal) into a signal on the event loop, so
/// the process quits in order, its files closed, instead of dying where it stands. The signals are read from a
/// signalfd, which sees them only where every thread blocks them: `blockTerminationSignals` must run in main before
/// any thread starts (QApplication starts some). One per process.
class TerminationRequests : public QObject
{
    Q_OBJECT
public:
    explicit TerminationRequests(QObject *parent = nullptr);
    ~TerminationRequests() override;

    TerminationRequests(const TerminationRequests &) = delete;
    TerminationRequests &operator=(const TerminationRequests &) = delete;

    /// Blocks SIGTERM and SIGINT in the calling thread and in every thread it starts later.
    static void blockTerminationSignals();

Q_SIGNALS:
    /// Asked to end; emitted on the thread that made this object.
    void requested();

private:
    int m_fd = -1;
    QSocketNotifier *m_notifier = nullptr;
};

} // namespace tavoni::host

#pragma once

#include <QObject>

class QSocketNotifier;

namespace tavoni::host {

/// Turns SIGTERM and SIGINT (the session ending, `kill`, Ctrl+C in a terminal) into a signal on the event loop, so
/// the process quits in order, its files closed, instead of dying where it stands. One per process: the handlers
/// are process-wide; the default ones come back when it goes.
class TerminationRequests : public QObject
{
    Q_OBJECT
public:
    explicit TerminationRequests(QObject *parent = nullptr);
    ~TerminationRequests() override;

    TerminationRequests(const TerminationRequests &) = delete;
    TerminationRequests &operator=(const TerminationRequests &) = delete;

Q_SIGNALS:
    /// Asked to end; emitted on the thread that made this object.
    void requested();

private:
    int m_pipe[2] = { -1, -1 };
    QSocketNotifier *m_notifier = nullptr;
};

} // namespace tavoni::host

#include "host/termination_requests.h"

#include "platform/async/guard.h"

#include <QSocketNotifier>

#include <csignal>
#include <sys/signalfd.h>
#include <unistd.h>

namespace tavoni::host {

namespace {

sigset_t terminationSignals()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    return set;
}

} // namespace

void TerminationRequests::blockTerminationSignals()
{
    const sigset_t set = terminationSignals();
    ::pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

TerminationRequests::TerminationRequests(QObject *parent)
    : QObject(parent)
{
    // Blocked here too, for a caller that forgot; threads started before then would still take the signal.
    blockTerminationSignals();
    const sigset_t set = terminationSignals();
    m_fd = ::signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK);
    if (m_fd < 0)
        return;
    m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, async::guarded(QStringLiteral("[host] "), [this] {
        signalfd_siginfo info;
        bool any = false;
        while (::read(m_fd, &info, sizeof info) == ssize_t(sizeof info))
            any = true;
        if (any)
            Q_EMIT requested();
    }));
}

TerminationRequests::~TerminationRequests()
{
    // The signals stay blocked: the process is ending, and one that comes now waits harmlessly.
    delete m_notifier;
    if (m_fd >= 0)
        ::close(m_fd);
}

} // namespace tavoni::host

// Preloaded into a Qt Quick program that its drivers (the journey test, the start-up benchmark) cannot change:
// writes "probe: frame <ns>" (monotonic clock) to standard error for every frame its first Qt Quick window shows,
// and takes commands on standard input, one a line, run in turn against that window. Each is answered
// "probe: done <verb>[ <report>]" or "probe: failed <verb>: <why>"; a command that waits for the screen waits at
// most its seconds (10 unless given). Steps name what the user sees:
//   tap <text> [s]         press and release at the centre of the one visible item showing <text> or having it as
//                          its accessible name, once one shows it and takes input (scrolled to when needed)
//   type <text>            the rest of the line typed into the item with the keyboard focus
//   key <name>             one key as Qt writes key sequences: Return, Escape, Tab, Ctrl+A
//   expect <text> [s]      until a visible item shows a text containing <text>, scrolling to one scrolled away
//   absent <text> [s]      until none does
//   texts                  reports the visible texts as one JSON array
//   app-state background|foreground    the window minimised, or shown and active again
//   choose-file <path>     the open or save dialog shown answered with <path>
//   grab <png>             the window's picture written to <png>
//   ping                   answered at once, even while another command waits
// <text> may stand in double quotes; a last word that is a number is the seconds. The benchmark's walk also
// reaches objects by name: sign-in <e-mail> <password>, push <location>, back, play, pause, answer-dialogs (the
// last button of every open dialog), skip-intro.

#include "tests/probe/probe_command.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QPointer>
#include <QQuickWindow>
#include <QSet>
#include <QSocketNotifier>
#include <QTimer>

#include <deque>
#include <optional>
#include <time.h>
#include <unistd.h>

namespace tavoni::probe {

namespace {

constexpr int kRetryMs = 100;

void writeLine(const QByteArray &text)
{
    // Straight to the descriptor: the program's own log lines go there unbuffered too, so the order holds.
    const QByteArray line = text + '\n';
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, line.constData(), std::size_t(line.size()));
}

void reportFrame()
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    writeLine("probe: frame " + QByteArray::number(static_cast<long long>(now.tv_sec) * 1'000'000'000LL + now.tv_nsec));
}

void answer(const QString &verb, const Outcome &outcome)
{
    if (outcome.kind == Outcome::Kind::done)
        writeLine(
            "probe: done " + verb.toUtf8() + (outcome.text.isEmpty() ? QByteArray() : ' ' + outcome.text.toUtf8()));
    else
        writeLine("probe: failed " + verb.toUtf8() + ": " + outcome.text.toUtf8());
}

/// Reads the commands and runs them one after the other against the first Qt Quick window.
class Driver : public QObject
{
public:
    explicit Driver(QObject *parent)
        : QObject(parent)
        , m_input(STDIN_FILENO, QSocketNotifier::Read, this)
    {
        connect(&m_input, &QSocketNotifier::activated, this, &Driver::readInput);
        m_retry.setSingleShot(true);
        m_retry.setInterval(kRetryMs);
        connect(&m_retry, &QTimer::timeout, this, &Driver::tryCurrent);
    }

    void setWindow(QQuickWindow *window)
    {
        if (!m_window)
            m_window = window;
    }

private:
    struct Running
    {
        Command command;
        QDeadlineTimer deadline;
    };

    void readInput()
    {
        char buffer[4096];
        const ssize_t count = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (count <= 0) {
            m_input.setEnabled(false);
            return;
        }
        m_pending.append(buffer, qsizetype(count));
        qsizetype end = 0;
        while ((end = m_pending.indexOf('\n')) >= 0) {
            const QString line = QString::fromUtf8(m_pending.left(end)).trimmed();
            m_pending.remove(0, end + 1);
            // A ping says the program still turns its event loop, whatever waits in the queue.
            if (line == u"ping")
                answer(line, Outcome::done());
            else if (!line.isEmpty())
                m_queue.push_back(line);
        }
        startNext();
    }

    void startNext()
    {
        if (m_current || m_queue.empty())
            return;
        Command command = parseCommand(m_queue.front());
        m_queue.pop_front();
        const QDeadlineTimer deadline(qint64(command.seconds * 1000.0));
        m_current = Running { std::move(command), deadline };
        tryCurrent();
    }

    void tryCurrent()
    {
        if (!m_current)
            return;
        Outcome outcome
            = m_window ? m_current->command.attempt(m_window) : Outcome::waiting(QStringLiteral("no window"));
        if (outcome.kind == Outcome::Kind::waiting) {
            if (!m_current->deadline.hasExpired()) {
                m_retry.start();
                return;
            }
            outcome
                = Outcome::failed(QStringLiteral("%1 within %2 s").arg(outcome.text).arg(m_current->command.seconds));
        }
        answer(m_current->command.verb, outcome);
        m_current.reset();
        startNext();
    }

    QSocketNotifier m_input;
    QByteArray m_pending;
    std::deque<QString> m_queue;
    std::optional<Running> m_current;
    QTimer m_retry;
    QPointer<QQuickWindow> m_window;
};

/// Sees every event of the program; the first one a Qt Quick window gets (long before its first frame) hooks it.
class WindowWatcher : public QObject
{
public:
    WindowWatcher(Driver *driver, QObject *parent)
        : QObject(parent)
        , m_driver(driver)
    {
    }

    bool eventFilter(QObject *object, QEvent *event) override
    {
        if (object->isWindowType() && !m_hooked.contains(object)) {
            if (auto *window = qobject_cast<QQuickWindow *>(object)) {
                m_hooked.insert(object);
                m_driver->setWindow(window);
                // Direct: the render thread swaps, and the time is the swap's.
                connect(window, &QQuickWindow::frameSwapped, window, &reportFrame, Qt::DirectConnection);
            }
        }
        return QObject::eventFilter(object, event);
    }

private:
    Driver *m_driver;
    QSet<QObject *> m_hooked;
};

void installWatcher()
{
    QCoreApplication *application = QCoreApplication::instance();
    auto *driver = new Driver(application);
    application->installEventFilter(new WindowWatcher(driver, application));
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(installWatcher)

} // namespace tavoni::probe

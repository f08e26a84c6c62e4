// Preloaded into a Qt Quick program the benchmark cannot change: writes "startup-probe: frame <ns>" (monotonic
// clock) to standard error for every frame any of its Qt Quick windows shows.
//
// It also takes commands on standard input, one a line, so the benchmark can walk mirelo through a use of the app
// the way a user's clicks would, by the object names and invokable methods its screens already have:
//   sign-in <e-mail> <password>   the login screen's e-mail sign-in
//   push <location>               a page pushed on the router, as a tap on a lecture card does
//   back                          the user's back
//   play | pause                  the audio player of the screen shown, when it has one
//   answer-dialogs                the last button of every open dialog, as a user closes a notice with "확인"
//   skip-intro                    the first launch's intro ended, as its "건너뛰기" does
// Each is answered "startup-probe: done <command>" or "startup-probe: failed <command>: <why>".

#include <QCoreApplication>
#include <QEvent>
#include <QMetaObject>
#include <QMetaProperty>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSet>
#include <QSocketNotifier>

#include <cstdio>
#include <cstring>
#include <time.h>
#include <unistd.h>

namespace {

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
    writeLine("startup-probe: frame "
        + QByteArray::number(static_cast<long long>(now.tv_sec) * 1'000'000'000LL + now.tv_nsec));
}

/// Every object under `root`, by QObject children and by visual children.
QList<QObject *> objectsUnder(QObject *root)
{
    QList<QObject *> found;
    QSet<QObject *> seen;
    QList<QObject *> pending { root };
    while (!pending.isEmpty()) {
        QObject *object = pending.takeLast();
        if (!object || seen.contains(object))
            continue;
        seen.insert(object);
        found.append(object);
        pending.append(object->children());
        if (auto *item = qobject_cast<QQuickItem *>(object)) {
            for (QQuickItem *child : item->childItems())
                pending.append(child);
        }
    }
    return found;
}

QObject *namedUnder(QObject *root, const QString &name)
{
    for (QObject *object : objectsUnder(root)) {
        if (object->objectName() == name)
            return object;
    }
    return nullptr;
}

/// An object that a property of something under `root` refers to and whose class is `className`.
QObject *referencedUnder(QObject *root, const char *className)
{
    for (QObject *object : objectsUnder(root)) {
        if (std::strcmp(object->metaObject()->className(), className) == 0)
            return object;
        const QMetaObject *meta = object->metaObject();
        for (int i = 0; i < meta->propertyCount(); ++i) {
            const QMetaProperty property = meta->property(i);
            if (!(property.metaType().flags() & QMetaType::PointerToQObject))
                continue;
            auto *value = property.read(object).value<QObject *>();
            if (value && std::strcmp(value->metaObject()->className(), className) == 0)
                return value;
        }
    }
    return nullptr;
}

/// Runs the benchmark's commands against the first Qt Quick window.
class Driver : public QObject
{
public:
    explicit Driver(QObject *parent)
        : QObject(parent)
        , m_input(STDIN_FILENO, QSocketNotifier::Read, this)
    {
        connect(&m_input, &QSocketNotifier::activated, this, &Driver::readInput);
    }

    void setWindow(QQuickWindow *window)
    {
        if (!m_window)
            m_window = window;
    }

private:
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
            const QByteArray command = m_pending.left(end).trimmed();
            m_pending.remove(0, end + 1);
            if (!command.isEmpty())
                run(command);
        }
    }

    void run(const QByteArray &command)
    {
        const QString why = perform(QString::fromUtf8(command).split(u' ', Qt::SkipEmptyParts));
        // Only the command's first word: the sign-in carries a password.
        const QByteArray name = command.split(' ').first();
        writeLine(
            why.isEmpty() ? "startup-probe: done " + name : "startup-probe: failed " + name + ": " + why.toUtf8());
    }

    QString perform(const QStringList &words)
    {
        if (!m_window)
            return QStringLiteral("no window");
        QObject *root = m_window->contentItem();
        const QString verb = words.value(0);
        if (verb == u"sign-in" && words.size() == 3) {
            QObject *login = namedUnder(root, QStringLiteral("loginController"));
            if (!login)
                return QStringLiteral("no login screen");
            return QMetaObject::invokeMethod(
                       login, "loginWithEmail", Q_ARG(QString, words[1]), Q_ARG(QString, words[2]))
                ? QString()
                : QStringLiteral("no e-mail sign-in");
        }
        QObject *stack = namedUnder(root, QStringLiteral("routerStack"));
        QObject *router = stack ? stack->property("router").value<QObject *>() : nullptr;
        if (verb == u"push" && words.size() == 2) {
            if (!router)
                return QStringLiteral("no router");
            return QMetaObject::invokeMethod(router, "pushPage", Q_ARG(QString, words[1]), Q_ARG(QVariant, QVariant()))
                ? QString()
                : QStringLiteral("push refused");
        }
        if (verb == u"back") {
            bool taken = false;
            if (!router || !QMetaObject::invokeMethod(router, "back", Q_RETURN_ARG(bool, taken)))
                return QStringLiteral("no router");
            return taken ? QString() : QStringLiteral("nothing to go back from");
        }
        if (verb == u"play" || verb == u"pause") {
            QObject *audio = referencedUnder(root, "tavoni::AudioNotifier");
            if (!audio)
                return QStringLiteral("no audio player on this screen");
            return QMetaObject::invokeMethod(audio, verb.toLatin1().constData()) ? QString()
                                                                                 : QStringLiteral("not invokable");
        }
        if (verb == u"skip-intro") {
            QObject *intro = namedUnder(root, QStringLiteral("introMotionState"));
            if (!intro)
                return QStringLiteral("no intro shown");
            return QMetaObject::invokeMethod(intro, "finish") ? QString() : QStringLiteral("not invokable");
        }
        if (verb == u"answer-dialogs") {
            for (QObject *object : objectsUnder(root)) {
                if (object->metaObject()->indexOfSignal("actionTriggered(int)") < 0)
                    continue;
                const qsizetype actions = object->property("actions").toList().size();
                if (actions > 0)
                    QMetaObject::invokeMethod(object, "actionTriggered", Q_ARG(int, int(actions - 1)));
            }
            return QString();
        }
        return QStringLiteral("unknown command");
    }

    QSocketNotifier m_input;
    QByteArray m_pending;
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

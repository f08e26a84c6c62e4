/*
 * Turns a verb and its arguments into a command that acts on the live objects of a Qt Quick
 * window. A command finds its target by walking the object tree, by object name, class name or
 * signal, and then calls it through the meta-object system, so no application type is needed here.
 * Most commands finish or fail in a single run. Choosing a file and changing the app state may
 * instead answer that they are waiting, and check again on the next run.
 */
#include "tests/probe/object_commands.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QMetaObject>
#include <QMetaProperty>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSet>
#include <QUrl>

#include <cstring>

namespace tavoni::probe {

namespace {

// With several objects of the same name, the first in the order of objectsUnder wins; with none
// the result is null, which callers turn into a failure text.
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
        // The class name must match exactly, so a subclass is not found here, unlike in shownOf,
        // which uses inherits.
        if (std::strcmp(object->metaObject()->className(), className) == 0)
            return object;
        const QMetaObject *meta = object->metaObject();
        for (int i = 0; i < meta->propertyCount(); ++i) {
            const QMetaProperty property = meta->property(i);
            // Other property types are skipped before reading, so their getters do not run during
            // the search.
            if (!(property.metaType().flags() & QMetaType::PointerToQObject))
                continue;
            auto *value = property.read(object).value<QObject *>();
            if (value && std::strcmp(value->metaObject()->className(), className) == 0)
                return value;
        }
    }
    return nullptr;
}

// Null both when the stack is absent and when its property holds no object, so callers need just
// one check.
QObject *routerOf(QQuickWindow *window)
{
    QObject *stack = namedUnder(window->contentItem(), QStringLiteral("routerStack"));
    return stack ? stack->property("router").value<QObject *>() : nullptr;
}

// Wraps a function that is through after one run: an empty string means done, any other text is
// the reason for failure. It cannot express waiting, so steps that need time build their Command
// directly.
Command immediate(const QString &verb, std::function<QString(QQuickWindow *)> run)
{
    return { verb, 0.0, [run = std::move(run)](QQuickWindow *window) {
                const QString why = run(window);
                return why.isEmpty() ? Outcome::done() : Outcome::failed(why);
            } };
}

Command signIn(const QStringList &arguments)
{
    return immediate(QStringLiteral("sign-in"), [arguments](QQuickWindow *window) {
        // Arguments are checked when the command runs, not when it is created, so a mistake shows
        // up as that command's failure.
        if (arguments.size() != 2)
            return QStringLiteral("sign-in <e-mail> <password>");
        QObject *login = namedUnder(window->contentItem(), QStringLiteral("loginController"));
        if (!login)
            return QStringLiteral("no login screen");
        // True means only that the method was found and called; whether the sign-in itself
        // succeeds is not known here.
        return QMetaObject::invokeMethod(
                   login, "loginWithEmail", Q_ARG(QString, arguments[0]), Q_ARG(QString, arguments[1]))
            ? QString()
            : QStringLiteral("no e-mail sign-in");
    });
}

Command push(const QStringList &arguments)
{
    return immediate(QStringLiteral("push"), [arguments](QQuickWindow *window) {
        QObject *router = routerOf(window);
        if (!router || arguments.size() != 1)
            return QStringLiteral("no router");
        // The empty QVariant has to be passed: invokeMethod looks the method up by its argument
        // types, and a default value on the other side does not fill in for a missing one.
        return QMetaObject::invokeMethod(router, "pushPage", Q_ARG(QString, arguments[0]), Q_ARG(QVariant, QVariant()))
            ? QString()
            : QStringLiteral("push refused");
    });
}

Command back()
{
    return immediate(QStringLiteral("back"), [](QQuickWindow *window) {
        QObject *router = routerOf(window);
        // Receives the router's own answer, which keeps a call that could not be made apart from a
        // call that found nothing to go back from.
        bool taken = false;
        if (!router || !QMetaObject::invokeMethod(router, "back", Q_RETURN_ARG(bool, taken)))
            return QStringLiteral("no router");
        return taken ? QString() : QStringLiteral("nothing to go back from");
    });
}

Command player(const QString &verb)
{
    return immediate(verb, [verb](QQuickWindow *window) {
        QObject *audio = referencedUnder(window->contentItem(), "tavoni::AudioNotifier");
        if (!audio)
            return QStringLiteral("no audio player on this screen");
        // The verb doubles as the method name, so "play" calls play() and "pause" calls pause().
        return QMetaObject::invokeMethod(audio, verb.toLatin1().constData()) ? QString()
                                                                             : QStringLiteral("not invokable");
    });
}

Command skipIntro()
{
    return immediate(QStringLiteral("skip-intro"), [](QQuickWindow *window) {
        QObject *intro = namedUnder(window->contentItem(), QStringLiteral("introMotionState"));
        if (!intro)
            return QStringLiteral("no intro shown");
        return QMetaObject::invokeMethod(intro, "finish") ? QString() : QStringLiteral("not invokable");
    });
}

Command answerDialogs()
{
    return immediate(QStringLiteral("answer-dialogs"), [](QQuickWindow *window) {
        for (QObject *object : objectsUnder(window->contentItem())) {
            // Dialogs are recognised by this signal rather than by class. The signature must be in
            // normalised form, without spaces or a parameter name, or the lookup finds nothing.
            if (object->metaObject()->indexOfSignal("actionTriggered(int)") < 0)
                continue;
            const qsizetype actions = object->property("actions").toList().size();
            // Emits the signal with the last index, so three actions are answered with 2. An empty
            // list is left alone, as it would give -1. The command also succeeds when there is
            // nothing to answer.
            if (actions > 0)
                QMetaObject::invokeMethod(object, "actionTriggered", Q_ARG(int, int(actions - 1)));
        }
        return QString();
    });
}

/// The visible object of `className` among the window's objects and their children, or none.
QObject *shownOf(QQuickWindow *window, const char *className)
{
    // An object may appear in both walks; that does no harm, since the first match is returned.
    for (QObject *object : objectsUnder(window) + objectsUnder(window->contentItem())) {
        // Uses inherits because a type extended in QML gets a generated class name of its own,
        // which an exact comparison would miss.
        if (object->inherits(className) && object->property("visible").toBool())
            return object;
    }
    return nullptr;
}

/// Picks `path` in the open or save dialog shown, as the user would go to its folder, name the file and confirm.
/// Qt Quick's own dialog (every platform without a native one) keeps its choice in its view; a native one takes it
/// on the dialog itself.
Command chooseFile(const QStringList &arguments)
{
    // The arguments are joined again with spaces, so a path such as "/tmp/my file.txt" split into
    // two words comes back whole.
    const QString path = arguments.join(u' ');
    return { QStringLiteral("choose-file"), 10.0, [path](QQuickWindow *window) {
                // Checked before looking for a dialog, so a relative or empty path fails at once
                // instead of waiting.
                if (!QFileInfo(path).isAbsolute())
                    return Outcome::failed(QStringLiteral("choose-file <absolute path>"));
                const QFileInfo file(path);
                if (QObject *view = shownOf(window, "QQuickFileDialogImpl")) {
                    view->setProperty("currentFolder", QUrl::fromLocalFile(file.absolutePath()));
                    // A save dialog names the file in its own field.
                    if (view->property("fileName").isValid())
                        view->setProperty("fileName", file.fileName());
                    view->setProperty("selectedFile", QUrl::fromLocalFile(path));
                    // Accepting comes last, after folder, name and selection have been set.
                    QMetaObject::invokeMethod(view, "accept");
                    return Outcome::done();
                }
                if (QObject *dialog = shownOf(window, "QQuickFileDialog")) {
                    dialog->setProperty("selectedFile", QUrl::fromLocalFile(path));
                    QMetaObject::invokeMethod(dialog, "accept");
                    return Outcome::done();
                }
                // The dialog may still be opening, so its absence is answered with waiting rather
                // than failure.
                return Outcome::waiting(QStringLiteral("no file dialog shown"));
            } };
}

/// The window minimised, as a user sends it away, or shown and active again.
Command appState(const QStringList &arguments)
{
    const QString state = arguments.value(0);
    // The flag lives in the mutable closure and lasts from one run to the next: the first run
    // makes the request, later ones only look at its result. Without it, each check would send the
    // request to the window again.
    return { QStringLiteral("app-state"), 5.0, [state, asked = false](QQuickWindow *window) mutable {
                if (state == u"background") {
                    if (!asked)
                        window->showMinimized();
                    asked = true;
                    return window->visibility() == QWindow::Minimized
                        ? Outcome::done()
                        : Outcome::waiting(QStringLiteral("not minimised"));
                }
                if (state == u"foreground") {
                    if (!asked) {
                        window->showNormal();
                        window->raise();
                        window->requestActivate();
                    }
                    asked = true;
                    // Being visible is not enough: activation is only a request to the window
                    // system, so the application must also report itself active.
                    const bool onScreen
                        = window->visibility() != QWindow::Minimized && window->visibility() != QWindow::Hidden;
                    return onScreen && QGuiApplication::applicationState() == Qt::ApplicationActive
                        ? Outcome::done()
                        : Outcome::waiting(QStringLiteral("not back in front"));
                }
                // A missing argument ends here too, since value(0) gives an empty string for an
                // empty list.
                return Outcome::failed(QStringLiteral("app-state background|foreground"));
            } };
}

Command grab(const QStringList &arguments)
{
    return immediate(QStringLiteral("grab"), [path = arguments.join(u' ')](QQuickWindow *window) {
        if (path.isEmpty())
            return QStringLiteral("grab <png>");
        // The format is named, so the image is PNG whatever the file's extension. A failed grab
        // gives a null image, which cannot be saved, and so ends in the same message.
        return window->grabWindow().save(path, "PNG") ? QString() : QStringLiteral("could not write ") + path;
    });
}

} // namespace

// Walks depth first with its own stack, starting with the root itself. The last entry pushed is
// taken first, so plain children a and b are visited as root, b, a. A null root gives an empty
// list.
QList<QObject *> objectsUnder(QObject *root)
{
    QList<QObject *> found;
    QSet<QObject *> seen;
    QList<QObject *> pending { root };
    while (!pending.isEmpty()) {
        QObject *object = pending.takeLast();
        // An item is often both a QObject child and a visual child of the same parent, so it is
        // queued twice; the set keeps it to one entry and also ends cycles.
        if (!object || seen.contains(object))
            continue;
        seen.insert(object);
        found.append(object);
        pending.append(object->children());
        // Visual children are followed as well, because an item's visual parent can differ from
        // its QObject parent, as with delegates made by a Repeater.
        if (auto *item = qobject_cast<QQuickItem *>(object)) {
            for (QQuickItem *child : item->childItems())
                pending.append(child);
        }
    }
    return found;
}

// An empty result means that the verb is not one of these. Wrong arguments to a known verb still
// give a command, which then fails when it runs.
std::optional<Command> objectCommand(const QString &verb, const QStringList &arguments)
{
    if (verb == u"sign-in")
        return signIn(arguments);
    if (verb == u"push")
        return push(arguments);
    if (verb == u"back")
        return back();
    if (verb == u"play" || verb == u"pause")
        return player(verb);
    if (verb == u"skip-intro")
        return skipIntro();
    if (verb == u"answer-dialogs")
        return answerDialogs();
    if (verb == u"choose-file")
        return chooseFile(arguments);
    if (verb == u"app-state")
        return appState(arguments);
    if (verb == u"grab")
        return grab(arguments);
    return std::nullopt;
}

} // namespace tavoni::probe

#include "tests/probe/synthetic_input.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QQuickItem>
#include <QQuickWindow>

namespace tavoni::probe {

namespace {

/// The time of a new tap's press in milliseconds: only moving forward, and apart enough from the last tap that two
/// taps never read as a double click.
ulong nextPressTimestamp()
{
    static QElapsedTimer clock;
    static ulong last = 0;
    if (!clock.isValid())
        clock.start();
    last = std::max(last + 1000, ulong(clock.elapsed()) + 1000);
    return last;
}

/// Between a tap's press and its release: well inside the time after which a press counts as a long press.
constexpr ulong kTapMs = 50;

void sendMouse(QQuickWindow *window, QEvent::Type type, QPointF scenePosition, Qt::MouseButtons buttons, ulong at)
{
    QMouseEvent event(type, scenePosition, scenePosition, window->mapToGlobal(scenePosition), Qt::LeftButton, buttons,
        Qt::NoModifier, QPointingDevice::primaryPointingDevice());
    event.setTimestamp(at);
    QCoreApplication::sendEvent(window, &event);
}

void sendKey(QQuickWindow *window, int key, Qt::KeyboardModifiers modifiers, const QString &text)
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QCoreApplication::sendEvent(window, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QCoreApplication::sendEvent(window, &release);
}

/// The key code a keyboard gives for `character`: letters and digits have their own, the rest none.
int keyFor(QChar character)
{
    const QChar upper = character.toUpper();
    if ((upper >= u'A' && upper <= u'Z') || (upper >= u'0' && upper <= u'9'))
        return upper.unicode();
    if (character == u' ')
        return Qt::Key_Space;
    return Qt::Key_unknown;
}

/// What a key types by itself, as a keyboard reports it with the key.
QString textOf(int key)
{
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return QStringLiteral("\r");
    case Qt::Key_Tab:
        return QStringLiteral("\t");
    case Qt::Key_Space:
        return QStringLiteral(" ");
    case Qt::Key_Backspace:
        return QStringLiteral("\b");
    case Qt::Key_Escape:
        return QStringLiteral("\x1b");
    default:
        return QString();
    }
}

} // namespace

void tap(QQuickWindow *window, QPointF scenePosition)
{
    const ulong pressedAt = nextPressTimestamp();
    sendMouse(window, QEvent::MouseButtonPress, scenePosition, Qt::LeftButton, pressedAt);
    sendMouse(window, QEvent::MouseButtonRelease, scenePosition, Qt::NoButton, pressedAt + kTapMs);
    // The pointer leaves, as a finger lifts: a hover left behind would open tooltips that repeat the texts.
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(window, &leave);
}

bool typeText(QQuickWindow *window, const QString &text)
{
    if (!window->activeFocusItem())
        return false;
    // Whole characters: a Hangul syllable arrives composed, as an input method commits it.
    for (const QChar character : text)
        sendKey(window, keyFor(character), Qt::NoModifier, QString(character));
    return true;
}

QString pressKey(QQuickWindow *window, const QString &name)
{
    const QKeySequence sequence = QKeySequence::fromString(name, QKeySequence::PortableText);
    if (sequence.count() != 1 || sequence[0].key() == Qt::Key_unknown)
        return QStringLiteral("no such key");
    if (!window->activeFocusItem())
        return QStringLiteral("nothing has the keyboard focus");
    const QKeyCombination combination = sequence[0];
    sendKey(window, combination.key(), combination.keyboardModifiers(),
        combination.keyboardModifiers() == Qt::NoModifier ? textOf(combination.key()) : QString());
    return QString();
}

} // namespace tavoni::probe

/*
 * Gives a target item keyboard behaviour from outside by filtering its events. Focus events decide
 * whether the ring shows, and key presses lead to the activated signal and, when a tap object is
 * set, to its tapped signal. Attaching a target installs the filter and manages its tab stop,
 * which follows both this object's enabled flag and the item's own. One target is served at a
 * time, and the previous one is released first.
 */
#include "app/widgets/key_activation.h"

#include "platform/async/guard.h"

#include <QEventPoint>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QInputMethod>
#include <QKeyEvent>
#include <QMetaMethod>
#include <QQuickItem>
#include <QQuickWindow>

namespace tavoni {

namespace {

const QString keyActivationTag = QStringLiteral("[KeyActivation] ");

// The item the activation is declared in: its nearest ancestor that is an item.
QQuickItem *declaringItem(const QObject *activation)
{
    for (QObject *object = activation->parent(); object; object = object->parent()) {
        if (auto *item = qobject_cast<QQuickItem *>(object))
            return item;
    }
    return nullptr;
}

bool isActivationKey(const QKeyEvent *key)
{
    // The keypad flag is masked out so the keypad's Enter counts, while combinations such as
    // Ctrl+Enter or Shift+Space are left to others.
    if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->key() == Qt::Key_Space;
}

bool isKeyboardReason(Qt::FocusReason reason)
{
    return reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason;
}

} // namespace

KeyActivation::KeyActivation(QObject *parent)
    : QObject(parent)
{
}

KeyActivation::~KeyActivation()
{
    // The pointer is null when the target was destroyed first, so there may be nothing to detach
    // from.
    if (m_target)
        m_target->removeEventFilter(this);
}

void KeyActivation::setTarget(QQuickItem *target)
{
    async::guard(keyActivationTag, [&] {
        // Recorded before the equality check: the target starts null, so explicitly setting null
        // returns early, yet must still keep componentComplete from choosing the declaring item.
        m_targetSet = true;
        if (m_target == target)
            return;
        attach(target);
        Q_EMIT targetChanged();
    });
}

void KeyActivation::setEnabled(bool enabled)
{
    async::guard(keyActivationTag, [&] {
        if (m_enabled == enabled)
            return;
        m_enabled = enabled;
        updateTabStop();
        Q_EMIT enabledChanged();
    });
}

void KeyActivation::setTap(QObject *tap)
{
    if (m_tap == tap)
        return;
    m_tap = tap;
    Q_EMIT tapChanged();
}

void KeyActivation::componentComplete()
{
    async::guard(keyActivationTag, [&] {
        // Waits for completion because only then is it known whether a target was set.
        if (!m_targetSet && !m_target) {
            attach(declaringItem(this));
            if (m_target)
                Q_EMIT targetChanged();
        }
    });
}

void KeyActivation::attach(QQuickItem *target)
{
    if (m_target) {
        m_target->removeEventFilter(this);
        disconnect(m_enabledWatch);
        // The old target gives up its tab stop whatever it had before it was attached.
        m_target->setActiveFocusOnTab(false);
    }
    m_target = target;
    // A new target starts without a ring, even if it already has the focus; its next FocusIn
    // decides.
    setVisualFocus(false);
    if (!m_target)
        return;
    m_target->installEventFilter(this);
    m_enabledWatch = connect(m_target, &QQuickItem::enabledChanged, this,
        async::guarded(keyActivationTag, this, &KeyActivation::updateTabStop));
    updateTabStop();
}

void KeyActivation::updateTabStop()
{
    if (!m_target)
        return;
    // Tab passes over a disabled control; one that is disabled while it holds the focus keeps it until Tab moves on.
    m_target->setActiveFocusOnTab(m_enabled && m_target->isEnabled());
}

void KeyActivation::setVisualFocus(bool shown)
{
    if (m_visualFocus == shown)
        return;
    m_visualFocus = shown;
    Q_EMIT visualFocusChanged();
}

bool KeyActivation::acts() const
{
    if (!m_enabled || !m_target || !m_target->isEnabled() || !m_target->isVisible())
        return false;
    const QQuickWindow *window = m_target->window();
    // Compares with the window's focus item itself, so a focused child does not count, and an item
    // outside a window never acts.
    return window && window->activeFocusItem() == m_target;
}

void KeyActivation::activate()
{
    // The action may read a field whose syllable is still being composed, as it would after a click.
    if (QInputMethod *method = QGuiApplication::inputMethod())
        method->commit();
    Q_EMIT activated();
    // Checked after the signal, since a handler of it may have destroyed the tap object.
    if (!m_tap)
        return;
    // Looked up by signature at run time, so any object with this signal works and one without it
    // is skipped.
    const int index = m_tap->metaObject()->indexOfSignal("tapped(QEventPoint,Qt::MouseButton)");
    if (index < 0)
        return;
    // The handler gets a default event point and no button, so it cannot rely on a press position.
    // The direct call finishes before activate returns.
    m_tap->metaObject()->method(index).invoke(
        m_tap, Qt::DirectConnection, Q_ARG(QEventPoint, QEventPoint()), Q_ARG(Qt::MouseButton, Qt::NoButton));
}

bool KeyActivation::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_target)
        return false;
    return async::guard(keyActivationTag, [&] {
        switch (event->type()) {
        case QEvent::FocusIn: {
            const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
            // These reasons do not tell keyboard from mouse, so the remembered ring decides. For
            // example, Tab shows the ring, a popup takes the focus and the ring is remembered, and
            // the focus coming back shows it again.
            const bool returning = reason == Qt::PopupFocusReason || reason == Qt::OtherFocusReason;
            setVisualFocus(isKeyboardReason(reason) || (returning && m_ringBeforeSurface));
            // The memory serves one return; any FocusIn uses it up.
            m_ringBeforeSurface = false;
            return false;
        }
        case QEvent::FocusOut:
            // Must be read before the next line clears the ring. Losing the focus for another
            // reason stores false.
            m_ringBeforeSurface = m_visualFocus && static_cast<QFocusEvent *>(event)->reason() == Qt::PopupFocusReason;
            setVisualFocus(false);
            return false;
        case QEvent::KeyPress: {
            const auto *key = static_cast<QKeyEvent *>(event);
            // Returning false lets the key go on to the item, as with focus events, which are
            // observed and never consumed.
            if (!isActivationKey(key) || !acts())
                return false;
            // A held key repeats its presses; the control acts on the first alone, yet takes the rest.
            if (!key->isAutoRepeat())
                activate();
            event->accept();
            return true;
        }
        default:
            return false;
        }
    });
}

} // namespace tavoni

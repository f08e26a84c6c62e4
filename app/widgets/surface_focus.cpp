#include "app/widgets/surface_focus.h"

#include "platform/async/guard.h"

#include <QKeyEvent>
#include <QQuickItem>
#include <QQuickWindow>

namespace tavoni {

namespace {

const QString surfaceFocusTag = QStringLiteral("[SurfaceFocus] ");

// Whether `item` lies in a popup (a dialog, a sheet, a menu), which keeps Tab inside itself.
bool inPopup(const QQuickItem *item)
{
    for (; item; item = item->parentItem()) {
        if (item->inherits("QQuickPopupItem"))
            return true;
    }
    return false;
}

} // namespace

SurfaceFocus::SurfaceFocus(QObject *parent)
    : QObject(parent)
{
}

SurfaceFocus::~SurfaceFocus()
{
    if (m_window)
        m_window->removeEventFilter(this);
}

void SurfaceFocus::setContainer(QQuickItem *container)
{
    async::guard(surfaceFocusTag, [&] {
        if (m_container == container)
            return;
        m_container = container;
        if (m_open)
            QMetaObject::invokeMethod(
                this, async::guarded(surfaceFocusTag, this, &SurfaceFocus::settle), Qt::QueuedConnection);
        Q_EMIT containerChanged();
    });
}

void SurfaceFocus::setOpen(bool open)
{
    async::guard(surfaceFocusTag, [&] {
        if (m_open == open)
            return;
        m_open = open;
        QMetaObject::invokeMethod(
            this, async::guarded(surfaceFocusTag, this, &SurfaceFocus::settle), Qt::QueuedConnection);
        Q_EMIT openChanged();
    });
}

void SurfaceFocus::setConfinesTab(bool confines)
{
    if (m_confinesTab == confines)
        return;
    m_confinesTab = confines;
    Q_EMIT confinesTabChanged();
}

void SurfaceFocus::setReturnTo(QQuickItem *item)
{
    if (m_returnTo == item)
        return;
    m_returnTo = item;
    Q_EMIT returnToChanged();
}

bool SurfaceFocus::holds(const QQuickItem *item) const
{
    return item && m_container && (item == m_container || m_container->isAncestorOf(item));
}

void SurfaceFocus::settle()
{
    if (m_open && !m_entered) {
        QQuickWindow *window = m_container ? m_container->window() : nullptr;
        if (!window)
            return;
        m_entered = true;
        QQuickItem *focused = window->activeFocusItem();
        m_before = m_returnTo ? m_returnTo.data() : holds(focused) ? nullptr : focused;
        if (m_window != window) {
            if (m_window)
                m_window->removeEventFilter(this);
            m_window = window;
            window->installEventFilter(this);
        }
        m_container->forceActiveFocus(Qt::PopupFocusReason);
        watchFocus();
        return;
    }
    if (m_open || !m_entered)
        return;
    m_entered = false;
    disconnect(m_focusWatch);
    QPointer<QQuickItem> before = m_before;
    m_before = nullptr;
    if (before && before->window() && before->isVisible() && before->isEnabled())
        before->forceActiveFocus(Qt::PopupFocusReason);
}

void SurfaceFocus::watchFocus()
{
    disconnect(m_focusWatch);
    // A control or field the user moves to outside the surface keeps the focus when the surface closes. Items
    // that only hold it on the way (a focus scope, the window's own item) are no such choice.
    m_focusWatch
        = connect(m_window, &QQuickWindow::activeFocusItemChanged, this, async::guarded(surfaceFocusTag, [this] {
              const QQuickItem *focused = m_window ? m_window->activeFocusItem() : nullptr;
              if (!focused || holds(focused) || inPopup(focused))
                  return;
              if (focused->activeFocusOnTab() || focused->inherits("QQuickTextInput")
                  || focused->inherits("QQuickTextEdit"))
                  m_before = nullptr;
          }));
}

bool SurfaceFocus::moveTab(bool forward)
{
    QQuickItem *from = m_container->window()->activeFocusItem();
    if (!holds(from))
        from = m_container;
    // The chain goes round the whole window; the first stop inside the surface is the next one. A surface without
    // stops of its own keeps the focus where it is.
    QQuickItem *first = nullptr;
    for (QQuickItem *next = from->nextItemInFocusChain(forward); next && next != from && next != first;
         next = next->nextItemInFocusChain(forward)) {
        if (!first)
            first = next;
        if (next != m_container && holds(next)) {
            next->forceActiveFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            break;
        }
    }
    return true;
}

bool SurfaceFocus::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_window || event->type() != QEvent::KeyPress || !m_open || !m_entered || !m_container)
        return false;
    return async::guard(surfaceFocusTag, [&] {
        const auto *key = static_cast<QKeyEvent *>(event);
        const bool backward
            = key->key() == Qt::Key_Backtab || (key->key() == Qt::Key_Tab && (key->modifiers() & Qt::ShiftModifier));
        if ((key->key() != Qt::Key_Tab && !backward) || (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
            return false;
        QQuickItem *focused = m_container->window()->activeFocusItem();
        if (inPopup(focused) && !holds(focused))
            return false;
        // A surface that lets the screen be used beside it only steps off its own item, which no Tab stops at.
        if (!m_confinesTab && focused != m_container)
            return false;
        return moveTab(!backward);
    });
}

} // namespace tavoni

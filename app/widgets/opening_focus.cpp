/*
 * Searches a tree of items for a field to type in and gives it the active focus, from a call
 * queued when the component completes.
 */
#include "app/widgets/opening_focus.h"

#include "platform/async/guard.h"

#include <QQuickItem>

namespace tavoni {

namespace {

const QString openingFocusTag = QStringLiteral("[OpeningFocus] ");

bool isEditableField(const QQuickItem *item)
{
    // Matching by class name also accepts types derived from these two.
    const bool field = item->inherits("QQuickTextInput") || item->inherits("QQuickTextEdit");
    return field && !item->property("readOnly").toBool() && item->isVisible() && item->isEnabled();
}

} // namespace

OpeningFocus::OpeningFocus(QObject *parent)
    : QObject(parent)
{
}

void OpeningFocus::setScope(QQuickItem *scope)
{
    if (m_scope == scope)
        return;
    m_scope = scope;
    Q_EMIT scopeChanged();
}

void OpeningFocus::componentComplete()
{
    async::guard(openingFocusTag, [&] {
        // The fields a repeater makes for the form's parts exist only once the form is complete.
        QMetaObject::invokeMethod(
            this, async::guarded(openingFocusTag, this, &OpeningFocus::focusFirstField), Qt::QueuedConnection);
    });
}

// Goes depth first: a child is tested before its own descendants, and those before its next
// sibling. A hidden item ends the search of its whole branch, and `scope` itself is never a
// candidate.
QQuickItem *OpeningFocus::firstField(QQuickItem *scope)
{
    if (!scope || !scope->isVisible())
        return nullptr;
    for (QQuickItem *child : scope->childItems()) {
        if (isEditableField(child))
            return child;
        if (QQuickItem *found = firstField(child))
            return found;
    }
    return nullptr;
}

void OpeningFocus::focusFirstField()
{
    // A scope destroyed before the queued call runs reads as null here, and the search then finds
    // nothing.
    if (QQuickItem *field = firstField(m_scope))
        field->forceActiveFocus(Qt::OtherFocusReason);
}

} // namespace tavoni

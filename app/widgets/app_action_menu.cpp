/*
 * Shows a list of entries as a popup or a bottom sheet and turns the closing answer back into an
 * entry's value. The QML surface gets only a description of the entries and answers with an index;
 * the values stay here, in the waiting choose coroutine. Both forms go through choose, but only
 * the popup hands it items to give the focus back to.
 */
#include "app/widgets/app_action_menu.h"

#include "app/widgets/menu_placement.h"
#include "app/widgets/modal_host.h"

#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QVariantList>
#include <QVariantMap>

#include <algorithm>

namespace tavoni {

namespace {

// Keeps the order of the entries, since the index the surface answers with is looked up in the
// original list. The optional selected is split in two, so that "off" and "no state" stay
// distinct.
QVariantList describe(const QList<AppMenuEntry> &entries)
{
    QVariantList described;
    for (const AppMenuEntry &entry : entries) {
        described.append(QVariantMap {
            { QStringLiteral("icon"), entry.icon },
            { QStringLiteral("label"), entry.label },
            { QStringLiteral("destructive"), entry.destructive },
            { QStringLiteral("dividerBefore"), entry.dividerBefore },
            { QStringLiteral("hasState"), entry.selected.has_value() },
            { QStringLiteral("selected"), entry.selected.value_or(false) },
            { QStringLiteral("detail"), entry.detail },
            { QStringLiteral("disabled"), entry.disabled },
            { QStringLiteral("subtitle"), entry.subtitle },
        });
    }
    return described;
}

// The surfaces close with the index of the chosen entry.
QVariant valueOfChoice(const QList<AppMenuEntry> &entries, const QVariant &closedWith)
{
    bool isIndex = false;
    const int index = closedWith.toInt(&isIndex);
    // A dismissal, an answer that is no number, an index out of range and a disabled entry all
    // count as no choice. With three entries, 2 gives the third one's value and 3 gives none.
    if (!closedWith.isValid() || !isIndex || index < 0 || index >= entries.size() || entries[index].disabled)
        return QVariant();
    return entries[index].value;
}

// Focus goes back only to an item still in a window that can take it; a focus scope would hand it on to a
// child of its own choosing, so it does not count.
bool canTakeFocusBack(const QQuickItem *item)
{
    return item && item->window() && !(item->flags() & QQuickItem::ItemIsFocusScope) && item->isVisible()
        && item->isEnabled();
}

// Takes the entries by value because it resumes after the caller has returned, and the items as
// QPointer because they may be destroyed while the menu is open.
QCoro::Task<QVariant> choose(QList<AppMenuEntry> entries, async::Future<QVariant> closed,
    QPointer<QQuickItem> previousFocus, QPointer<QQuickItem> fallbackFocus)
{
    const QVariant closedWith = co_await closed;
    const QVariant value = valueOfChoice(entries, closedWith);
    // An entry whose own value is invalid lands here too and is treated like a dismissal. After a
    // valid choice the focus is left alone.
    if (!value.isValid()) {
        if (canTakeFocusBack(previousFocus))
            previousFocus->forceActiveFocus(Qt::PopupFocusReason);
        else if (fallbackFocus && fallbackFocus->window())
            fallbackFocus->forceActiveFocus(Qt::PopupFocusReason);
    }
    co_return value;
}

} // namespace

async::Future<QVariant> showAppActionMenu(QQuickItem *anchor, QQuickItem *screen, QList<AppMenuEntry> entries,
    QQuickItem *fallbackFocus, const QString &sheetTitle, bool popup, const QString &sheetLead)
{
    if (!popup) {
        // The entries are described in this statement and moved only in the next, so the surface
        // never gets an emptied list.
        async::Future<QVariant> closed = ModalHost::open(screen, QStringLiteral("ActionMenuSheet.qml"),
            { { QStringLiteral("title"), sheetTitle }, { QStringLiteral("lead"), sheetLead },
                { QStringLiteral("entries"), describe(entries) } });
        return async::toFuture(choose(std::move(entries), std::move(closed), nullptr, nullptr));
    }

    QQuickWindow *window = screen ? screen->window() : nullptr;
    // The anchor's position is only meaningful in the window the menu opens over, so a mismatch
    // completes at once with no choice.
    if (!window || !anchor || anchor->window() != window)
        return async::Future<QVariant>::ready(QVariant());
    // Read before the menu opens, as the surface may take the focus for itself.
    QPointer<QQuickItem> previousFocus = window->activeFocusItem();
    QQuickItem *overlay = window->contentItem();

    const QRectF anchorRect(anchor->mapToItem(overlay, QPointF(0, 0)), anchor->size());
    const int dividers = int(
        std::count_if(entries.cbegin(), entries.cend(), [](const AppMenuEntry &entry) { return entry.dividerBefore; }));
    // The position is needed before the surface exists, so its height is estimated from the entry
    // and divider counts.
    const MenuPlacement placement
        = placeActionMenu(anchorRect, overlay->size(), estimatedMenuHeight(int(entries.size()), dividers));

    async::Future<QVariant> closed = ModalHost::open(screen, QStringLiteral("AppActionMenu.qml"),
        {
            { QStringLiteral("x"), placement.left },
            { QStringLiteral("y"), placement.top },
            { QStringLiteral("entries"), describe(entries) },
        });
    return async::toFuture(choose(std::move(entries), std::move(closed), previousFocus, fallbackFocus));
}

} // namespace tavoni

#pragma once

#include "platform/async/future.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <optional>

class QQuickItem;

namespace tavoni {

/// One action of a menu.
struct AppMenuEntry
{
    Q_GADGET
    QML_VALUE_TYPE(appMenuEntry)
    Q_PROPERTY(QString icon MEMBER icon)
    Q_PROPERTY(QString label MEMBER label)
    Q_PROPERTY(QVariant value MEMBER value)
    Q_PROPERTY(bool destructive MEMBER destructive)
    Q_PROPERTY(bool dividerBefore MEMBER dividerBefore)
    Q_PROPERTY(bool hasState READ hasState)
    /// False for an entry without a state.
    Q_PROPERTY(bool selected READ isSelected)
    Q_PROPERTY(QString detail MEMBER detail)
    Q_PROPERTY(bool disabled MEMBER disabled)
    Q_PROPERTY(QString subtitle MEMBER subtitle)

public:
    /// A glyph of the icon font; its accessible name is the label.
    QString icon;
    QString label;
    /// What the menu completes with when this entry is chosen.
    QVariant value;
    /// Drawn in red.
    bool destructive = false;
    /// A divider separates it from the entry above.
    bool dividerBefore = false;
    /// None: the entry has no on/off state; otherwise a check mark shows it.
    std::optional<bool> selected;
    /// A short grey text at the right of the row, such as a count; the sheet form draws it.
    QString detail;
    /// Drawn grey and not choosable, for an action that cannot be taken now.
    bool disabled = false;
    /// A second, smaller line below the label (the sheet form draws it), such as why the entry is disabled.
    QString subtitle;

    bool hasState() const { return selected.has_value(); }
    bool isSelected() const { return selected.value_or(false); }

    friend bool operator==(const AppMenuEntry &, const AppMenuEntry &) = default;
};

/// Offers `entries` for one object and completes with the chosen entry's value, or none when the menu is
/// dismissed or cannot be placed.
///
/// With `popup`, a compact menu drops down from `anchor` (the pressed button), or opens above it when there is
/// no room below; closed without a choice, it gives the keyboard focus back to the item that had it, or else to
/// `fallbackFocus`. Without `popup`, the entries are the rows of a bottom sheet titled `sheetTitle` over the
/// window of `screen`, below `sheetLead` (a small grey text of up to three lines) when it is given.
async::Future<QVariant> showAppActionMenu(QQuickItem *anchor, QQuickItem *screen, QList<AppMenuEntry> entries,
    QQuickItem *fallbackFocus, const QString &sheetTitle, bool popup, const QString &sheetLead = QString());

} // namespace tavoni

#pragma once

#include <QMetaType>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace tavoni {

/// Which optional texts of the wide detail header fit its width. Larger system text needs more room for the same
/// texts, so the widths grow with the text scale.
struct WideHeaderParts
{
    Q_GADGET
    QML_VALUE_TYPE(wideHeaderParts)
    Q_PROPERTY(bool subtitle MEMBER subtitle CONSTANT)
    /// The folder chip shows its name; without it the chip is the folder icon alone.
    Q_PROPERTY(bool folderLabel MEMBER folderLabel CONSTANT)

public:
    bool subtitle = false;
    bool folderLabel = false;

    friend bool operator==(const WideHeaderParts &, const WideHeaderParts &) = default;
};

/// The parts of a header `width` logical pixels wide under the system text scale `textScale` (taken within 1..2).
WideHeaderParts wideHeaderParts(double width, double textScale);

/// The pane button's tooltip: what a press does, with the shortcut that does the same.
QString paneToggleTooltip(bool paneOpen);

/// The shortcut that folds and opens the side pane, as the tooltips name it.
inline QString paneShortcutHint()
{
    return QStringLiteral("Ctrl+\\");
}

} // namespace tavoni

Q_DECLARE_METATYPE(tavoni::WideHeaderParts)

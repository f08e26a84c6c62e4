#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

// The choices the kit's components take from their callers. Keys start upper-case because QML reads them.
namespace tavoni {

/// The look of the one button of the app.
namespace AppButtonVariant {
Q_NAMESPACE
QML_ELEMENT
enum Value { Primary, Secondary, Ghost, Outlined, Destructive };
Q_ENUM_NS(Value)
} // namespace AppButtonVariant

/// What a status pill on a lecture row says about the work: in progress, failed, waiting, needs the user.
namespace AppStatusBadgeVariant {
Q_NAMESPACE
QML_ELEMENT
enum Value { Primary, Danger, Neutral, Warning };
Q_ENUM_NS(Value)
} // namespace AppStatusBadgeVariant

/// The look of a dialog's button, drawn by the matching button variant.
namespace AppDialogActionVariant {
Q_NAMESPACE
QML_ELEMENT
enum Value { Primary, Danger, Ghost };
Q_ENUM_NS(Value)
} // namespace AppDialogActionVariant

/// The edge a side drawer slides in from.
namespace AppDrawerSide {
Q_NAMESPACE
QML_ELEMENT
enum Value { Left, Right };
Q_ENUM_NS(Value)
} // namespace AppDrawerSide

/// Whether a side drawer blocks the page beneath it or keeps it usable.
namespace AppDrawerRole {
Q_NAMESPACE
QML_ELEMENT
enum Value { Blocking, Companion };
Q_ENUM_NS(Value)
} // namespace AppDrawerRole

} // namespace tavoni

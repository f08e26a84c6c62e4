#pragma once

#include "app/widgets/widget_enums.h"
#include "platform/async/guard.h"

#include <QColor>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace tavoni {

/// The colours of a button in one state.
struct AppButtonColors
{
    QColor fill;
    /// Text and spinner.
    QColor text;
    /// A 1 px line in `borderColor`; secondary and outlined keep it even when disabled.
    bool bordered = false;

    friend bool operator==(const AppButtonColors &, const AppButtonColors &) = default;
};

/// The colours of a button of `variant`. `enabled` is false for a button without a tap handler, which is drawn
/// greyed out whatever its variant; a loading button keeps its variant's colours. `textOverride` wins over the
/// computed text and spinner colour in every state.
AppButtonColors appButtonColors(
    AppButtonVariant::Value variant, bool enabled, const std::optional<QColor> &textOverride = std::nullopt);

/// The dialog action variants drawn by the button variants.
AppButtonVariant::Value appButtonVariantFor(AppDialogActionVariant::Value variant);

/// The uniform scale of a button label whose one-line width is `naturalWidth` in a row that leaves it
/// `availableWidth`. The label is laid out against `availableWidth` / 0.85 and then shrunk to fit, so it stays on
/// one line down to 85 % of its size and wraps beyond that. A negative `availableWidth` means unbounded.
double appButtonLabelScale(double naturalWidth, double availableWidth);

/// The width a label is laid out against before it is shrunk: `availableWidth` / 0.85, or unbounded (negative).
double appButtonLabelLayoutWidth(double availableWidth);

/// What assistive technology hears after a button's label: that it cannot be pressed now, for a button without a
/// tap handler (`enabled` false) or a loading one; empty for a button that takes taps.
QString appButtonAccessibleDescription(bool enabled, bool loading);

/// The button rules as QML reads them.
class AppButtonStyle : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QColor borderColor READ borderColor CONSTANT)

public:
    using QObject::QObject;

    QColor borderColor() const;

    Q_INVOKABLE QColor fill(int variant, bool enabled) const;
    /// `textOverride` is a colour, or undefined for none.
    Q_INVOKABLE QColor text(int variant, bool enabled, const QVariant &textOverride) const;
    Q_INVOKABLE bool bordered(int variant) const;
    Q_INVOKABLE double labelScale(double naturalWidth, double availableWidth) const
    {
        return async::guard(
            QStringLiteral("[AppButton] "), [&] { return appButtonLabelScale(naturalWidth, availableWidth); });
    }
    Q_INVOKABLE double labelLayoutWidth(double availableWidth) const
    {
        return async::guard(QStringLiteral("[AppButton] "), [&] { return appButtonLabelLayoutWidth(availableWidth); });
    }
    Q_INVOKABLE QString accessibleDescription(bool enabled, bool loading) const
    {
        return async::guard(
            QStringLiteral("[AppButton] "), [&] { return appButtonAccessibleDescription(enabled, loading); });
    }
};

} // namespace tavoni

#pragma once

#include "app/widgets/widget_enums.h"
#include "platform/async/future.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>

class QQmlComponent;
class QQuickItem;

namespace tavoni {

/// One button of a dialog.
struct AppDialogAction
{
    QString label;
    /// Runs when the button is pressed. Its answer closes the dialog with that value (an invalid QVariant closes
    /// it with none); std::nullopt leaves the dialog open. An empty handler disables the button.
    std::function<std::optional<QVariant>()> handler;
    AppDialogActionVariant::Value variant = AppDialogActionVariant::Primary;

    /// A button that closes the dialog with `value`.
    static AppDialogAction closing(QString label, QVariant value, AppDialogActionVariant::Value variant);
};

/// The icon shown before a dialog's title: a glyph of the icon font in a colour, 24 px.
struct AppDialogIcon
{
    QString glyph;
    QColor color;
};

/// How a dialog looks and may be left, besides its title and actions.
struct AppDialogOptions
{
    /// A click on the dimmed barrier (or Escape) closes the dialog with none.
    bool barrierDismissible = true;
    std::optional<QString> body;
    /// A custom body; wins over `body`.
    QQmlComponent *bodyContent = nullptr;
    /// None means 520.
    std::optional<double> maxWidth;
    /// The tallest the body grows before it scrolls; none lets it take what the window leaves.
    std::optional<double> bodyMaxHeight;
    std::optional<AppDialogIcon> titleIcon;
};

/// Every question the app asks in a modal window. Each entry point opens the dialog over the window of `context`
/// and completes when it closes; with no window to show in, it completes at once as if dismissed.
class AppDialog
{
public:
    /// Completes with the value the dialog closed with, or none (an invalid QVariant) when it was dismissed.
    static async::Future<QVariant> show(
        QQuickItem *context, const QString &title, QList<AppDialogAction> actions, AppDialogOptions options = {});

    /// A yes/no question: "취소" and `confirmLabel`. True only when confirmed.
    static async::Future<bool> confirm(QQuickItem *context, const QString &title, const QString &body,
        const QString &confirmLabel = QStringLiteral("확인"));

    /// A destructive question with a red warning icon, `cancelLabel` and a red confirming button. True only when
    /// confirmed.
    static async::Future<bool> danger(QQuickItem *context, const QString &title, const QString &body,
        const QString &confirmLabel, const QString &cancelLabel = QStringLiteral("취소"));

    /// Asks for one line of text. Completes with the text without surrounding white space, or none when the
    /// question was cancelled or dismissed. `maxLength` limits the characters and shows a counter.
    static async::Future<std::optional<QString>> textInput(QQuickItem *context, const QString &title,
        const QString &hint, const std::optional<QString> &initialText, const QString &confirmLabel,
        std::optional<int> maxLength = std::nullopt);
};

} // namespace tavoni

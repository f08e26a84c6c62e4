#pragma once

#include "app/shell/snack_bar_host.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace tavoni {

/// Shows failures and successes as snack bars, one at a time.
///
/// `context` is the screen asking, taken from a QPointer: null once that screen is gone, and then nothing is
/// shown, so a call after an await whose screen closed meanwhile is harmless. The bar shows on the snack bar host
/// of the run the screen belongs to. The desktop has no haptics.
class ErrorPresenter
{
public:
    /// A red bar with `message`. With `actionLabel` it carries that action, which calls `onAction`, and stays
    /// until the action is pressed or the bar is dismissed; without a label there is no action, even when
    /// `onAction` is given, and the bar goes after 4 seconds.
    static void show(const QObject *context, const QString &message, std::optional<QString> actionLabel = std::nullopt,
        std::function<void()> onAction = {});

    /// A bar of `kind` with `message` for 4 seconds, without action, shown once the bars on screen and queued
    /// before it have left: a message that follows another never takes its place. None when `context` is gone.
    static void enqueue(
        const QObject *context, const QString &message, SnackBarHost::Kind kind = SnackBarHost::Kind::Error);

    /// A green bar with `message` for 2 seconds, without action; none when `context` is gone.
    static std::optional<SnackBarController> showSuccess(const QObject *context, const QString &message);
};

} // namespace tavoni

/*
 * Wraps a message in a snack bar and hands it to the host found from the asking screen. Errors and
 * successes go through the host's `show`, follow-up messages through its `enqueue`. When no host
 * is found, the message and any callback are dropped silently.
 */
#include "app/shell/error_presenter.h"

namespace tavoni {

void ErrorPresenter::show(
    const QObject *context, const QString &message, std::optional<QString> actionLabel, std::function<void()> onAction)
{
    SnackBarHost *host = SnackBarHost::of(context);
    if (!host)
        return;
    SnackBarHost::Bar bar;
    bar.kind = SnackBarHost::Kind::Error;
    bar.message = message;
    bar.actionLabel = std::move(actionLabel);
    bar.onAction = std::move(onAction);
    bar.duration = std::chrono::seconds(4);
    host->show(std::move(bar));
}

void ErrorPresenter::enqueue(const QObject *context, const QString &message, SnackBarHost::Kind kind)
{
    SnackBarHost *host = SnackBarHost::of(context);
    if (!host)
        return;
    SnackBarHost::Bar bar;
    bar.kind = kind;
    bar.message = message;
    bar.duration = std::chrono::seconds(4);
    host->enqueue(std::move(bar));
}

std::optional<SnackBarController> ErrorPresenter::showSuccess(const QObject *context, const QString &message)
{
    SnackBarHost *host = SnackBarHost::of(context);
    // Callers must test the result before using the controller, as it is empty without a host.
    if (!host)
        return std::nullopt;
    SnackBarHost::Bar bar;
    bar.kind = SnackBarHost::Kind::Success;
    bar.message = message;
    bar.duration = std::chrono::seconds(2);
    return host->show(std::move(bar));
}

} // namespace tavoni

#include "app/services/export/clipboard.h"

#include "app/core/message_error.h"
#include "platform/state/ref.h"

#include <QClipboard>
#include <QGuiApplication>

namespace tavoni {

namespace {

QClipboard &desktopClipboard()
{
    // Without a QGuiApplication there is no clipboard, and asking for one would end the process.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        throw MessageError(QStringLiteral("클립보드를 사용할 수 없어요."));
    return *QGuiApplication::clipboard();
}

} // namespace

QCoro::Task<> QtClipboard::setText(QString text)
{
    desktopClipboard().setText(text);
    co_return;
}

QCoro::Task<QString> QtClipboard::text()
{
    co_return desktopClipboard().text();
}

const state::ServiceProvider<Clipboard> clipboardProvider { QStringLiteral("clipboard"), state::Lifetime::KeepAlive,
    [](state::Ref &) { return new state::Service<Clipboard>(std::make_unique<QtClipboard>()); } };

} // namespace tavoni

#include "app/services/export/clipboard.h"

#include "app/core/message_error.h"
#include "platform/state/ref.h"

#include <QClipboard>
#include <QGuiApplication>

namespace tavoni {

QCoro::Task<> QtClipboard::setText(QString text)
{
    // Without a QGuiApplication there is no clipboard, and asking for one would end the process.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        throw MessageError(QStringLiteral("클립보드를 사용할 수 없어요."));
    QGuiApplication::clipboard()->setText(text);
    co_return;
}

const state::ServiceProvider<Clipboard> clipboardProvider { QStringLiteral("clipboard"), state::Lifetime::KeepAlive,
    [](state::Ref &) { return new state::Service<Clipboard>(std::make_unique<QtClipboard>()); } };

} // namespace tavoni

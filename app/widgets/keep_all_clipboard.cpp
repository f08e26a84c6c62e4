/*
 * Removes word joiners from text on its way to the clipboard or the primary selection. Explicit
 * copies are stripped before they are placed, while text placed by other code in the app is caught
 * by the change signal and rewritten afterwards. Both paths end in stripKeepAll.
 */
#include "app/widgets/keep_all_clipboard.h"

#include "app/core/text/keep_all.h"
#include "platform/async/guard.h"
#include "platform/state/provider_handle.h"
#include "platform/state/ref.h"

#include <QClipboard>
#include <QGuiApplication>

namespace tavoni {

namespace {

const QString keepAllClipboardTag = QStringLiteral("[KeepAll] ");

} // namespace

void stripOwnedJoiners(QClipboard &clipboard, QClipboard::Mode mode, bool ownedByApp)
{
    if (!ownedByApp)
        return;
    const QString text = clipboard.text(mode);
    // Rewriting replaces the whole content with plain text, so content without joiners is left
    // alone and keeps its other formats.
    if (text.contains(QChar(wordJoiner)))
        clipboard.setText(stripKeepAll(text), mode);
}

KeepAllClipboard::KeepAllClipboard(QObject *parent)
    : QObject(parent)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    connect(
        clipboard, &QClipboard::changed, this, async::guarded(keepAllClipboardTag, [clipboard](QClipboard::Mode mode) {
            // Ownership is asked separately for each mode, since the app may own one and not the
            // other. Other modes, such as the find buffer, are ignored.
            if (mode == QClipboard::Clipboard)
                stripOwnedJoiners(*clipboard, mode, clipboard->ownsClipboard());
            else if (mode == QClipboard::Selection)
                stripOwnedJoiners(*clipboard, mode, clipboard->ownsSelection());
        }));
}

KeepAllClipboard *KeepAllClipboard::create(QQmlEngine *engine, QJSEngine *)
{
    return state::qmlSingletonOf(engine, keepAllClipboardProvider);
}

void KeepAllClipboard::copy(const QString &text) const
{
    async::guard(
        keepAllClipboardTag, [&] { QGuiApplication::clipboard()->setText(stripKeepAll(text), QClipboard::Clipboard); });
}

void KeepAllClipboard::select(const QString &text) const
{
    async::guard(keepAllClipboardTag, [&] {
        QClipboard *clipboard = QGuiApplication::clipboard();
        // An empty text leaves the present selection as it is instead of clearing it.
        if (clipboard->supportsSelection() && !text.isEmpty())
            clipboard->setText(stripKeepAll(text), QClipboard::Selection);
    });
}

// Made without a QObject parent, and declared with the KeepAlive lifetime.
const state::Provider<KeepAllClipboard> keepAllClipboardProvider { QStringLiteral("keepAllClipboard"),
    state::Lifetime::KeepAlive, [](state::Ref &) { return new KeepAllClipboard(nullptr); } };

} // namespace tavoni

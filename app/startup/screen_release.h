#pragma once

#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>

class QQmlEngine;

namespace tavoni {

namespace router {
class Router;
}

/// Hands back what a screen held once the user has left it: a page popped or a whole stack replaced. The pages'
/// items go with the stack's transition and their auto-dispose state with them, but the QML engine keeps the
/// compiled screens and the garbage of their scripts, and the heap keeps the freed blocks, until asked. The release
/// runs once the leaving has settled, once for a burst of changes.
class ScreenRelease final : public QObject
{
public:
    /// How long after the last leave the release runs by default: past the page transition and the deferred
    /// deletes.
    static constexpr std::chrono::milliseconds kSettle { 1'500 };

    ScreenRelease(router::Router &router, std::function<void()> release, std::chrono::milliseconds settle = kSettle,
        QObject *parent = nullptr);

private:
    void scheduled();

    std::function<void()> m_release;
    QTimer m_timer;
};

/// What the engine hands back of the screens left: the garbage of their scripts at once; then, on a later turn,
/// once the objects the collection let go are deleted (the script-made components that held the screens' types among
/// them), the compiled QML nothing uses any more, and the heap all of it freed.
void releaseLeftScreens(QQmlEngine &engine);

} // namespace tavoni

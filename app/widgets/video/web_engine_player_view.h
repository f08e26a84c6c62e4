#pragma once

#include "app/widgets/video/player_page_guard.h"
#include "app/widgets/video/player_web_view.h"
#include "platform/async/guard.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

namespace tavoni {

/// All of the app the player page can reach over its web channel: a box it posts its messages into. Kept apart
/// from the view so that the page cannot call what steers the view.
class PlayerPageInbox : public QObject
{
    Q_OBJECT
    QML_ANONYMOUS

public:
    using QObject::QObject;

    /// Called by the page with one message as JSON text.
    Q_INVOKABLE void post(const QString &text)
    {
        async::guard(QStringLiteral("[WebPlayer] "), [&] { Q_EMIT posted(text); });
    }

Q_SIGNALS:
    void posted(const QString &text);
};

/// The player's web view on the web engine. The QML page that holds the engine's view hands it in `view`, asks
/// `allowsNavigation` about each navigation, passes on each load report to `reportLoad` and registers `inbox` on the
/// view's web channel as "bridge"; this object keeps the view on the app's page and hears the page only there.
class WebEnginePlayerView : public tavoni::PlayerWebView
{
    Q_OBJECT
    QML_ELEMENT
    /// The engine's view; the page is loaded and scripts are run through its methods.
    Q_PROPERTY(QObject *view READ view WRITE setView NOTIFY viewChanged)
    Q_PROPERTY(QObject *inbox READ inbox CONSTANT)
    /// The script the page holding the engine's view runs in its main frame's channel world (see
    /// `youtubePlayerBridgeScript`).
    Q_PROPERTY(QString bridgeScript READ bridgeScript CONSTANT)
    /// The script world the channel and the bridge script live in: the engine's application world, apart from the
    /// main world every script of the page and its frames runs in. Named here since Qt 6.4's type description of
    /// the web view leaves the type of its `webChannelWorld` out.
    Q_PROPERTY(int channelWorld READ channelWorld CONSTANT)

public:
    explicit WebEnginePlayerView(QObject *parent = nullptr);

    QObject *view() const { return m_view; }
    void setView(QObject *view);
    QObject *inbox() { return &m_inbox; }
    QString bridgeScript() const;
    /// QWebEngineScript::ApplicationWorld.
    static constexpr int channelWorld() { return 1; }

    void loadHtml(const QString &html, const QUrl &pageUrl) override;
    void runScript(const QString &script) override;
    void dispose() override;

    /// Whether the view may go to `url`; frames inside the page go where they like.
    Q_INVOKABLE bool allowsNavigation(const QUrl &url, bool mainFrame);
    /// One load report of the view: its address and whether the load succeeded or failed (neither while it runs).
    Q_INVOKABLE void reportLoad(const QUrl &url, bool succeeded, bool failed);

Q_SIGNALS:
    void viewChanged();

private:
    void onPosted(const QString &text);
    QUrl shownUrl() const;

    QPointer<QObject> m_view;
    PlayerPageInbox m_inbox;
    PlayerPageGuard m_guard;
    bool m_disposed = false;
};

} // namespace tavoni

#pragma once

#include "app/views/chat/lists/chat_panel_list.h"
#include "app/views/chat/unified/chat_panel_switch.h"
#include "platform/state/subscription.h"

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QQuickItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

Q_MOC_INCLUDE("platform/router/route_page.h")

namespace tavoni {

namespace router {
class RoutePage;
}
namespace state {
class Container;
}

class ChatNotifier;
class ScreenDialogs;
class UnifiedChatLinesNotifier;
class UnifiedChatsOfflineNotifier;
struct ChatScope;

/// Which unified conversation the unified chat screen shows, and its drawer of past unified chats. It starts on the
/// given chat or on a new one (scoped to the given folder when the folder list knows it), follows the shown
/// conversation while it lives, switches through the drawer (following the next before letting the last go), and
/// moves to a new chat in the same scope, keeping the typed text, when the shown one is found gone. The drawer's
/// list is made at its first opening and fetched again at every opening.
class UnifiedChatScreenController : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    /// The conversation to show at start; empty for a new chat. Read once, at start.
    Q_PROPERTY(QString chatId READ chatId WRITE setChatId NOTIFY inputsChanged)
    /// The folder (or sidebar view) a new chat starts scoped to. Read once, at start.
    Q_PROPERTY(QString folderId READ folderId WRITE setFolderId NOTIFY inputsChanged)
    /// The drawer's open state shared with a button outside the screen; the screen makes its own when none is given.
    Q_PROPERTY(tavoni::ChatPanelSwitch *panel READ panel WRITE setPanel NOTIFY panelChanged)
    /// The page of "/unified-chat": the chat and the folder come from the route's query ("chat", "folder").
    Q_PROPERTY(bool readsRoute MEMBER m_readsRoute NOTIFY inputsChanged)
    Q_PROPERTY(QQuickItem *pane READ pane WRITE setPane NOTIFY inputsChanged)
    Q_PROPERTY(tavoni::router::RoutePage *route READ route WRITE setRoute NOTIFY inputsChanged)
    Q_PROPERTY(QString conversationId READ conversationId NOTIFY conversationChanged)
    /// The drawer was open at least once; until then it holds nothing.
    Q_PROPERTY(bool panelShown READ panelShown NOTIFY drawerChanged)
    Q_PROPERTY(QAbstractItemModel *conversations READ conversations CONSTANT)
    /// A `ChatPanelBody`.
    Q_PROPERTY(int body READ bodyValue NOTIFY drawerChanged)
    Q_PROPERTY(bool newChatCurrent READ newChatCurrent NOTIFY drawerChanged)
    Q_PROPERTY(QString note READ note NOTIFY drawerChanged)

public:
    /// The drawer's share of the body, and its widest.
    static constexpr qreal drawerShare = 0.82;
    static constexpr qreal drawerMaxWidth = 340;

    explicit UnifiedChatScreenController(QObject *parent = nullptr);
    ~UnifiedChatScreenController() override;

    /// Starts on the providers of `container`; one made by QML does so once complete.
    void attach(state::Container &container);
    void setDialogs(ScreenDialogs *dialogs);

    QString chatId() const { return m_chatId; }
    void setChatId(const QString &chatId);
    QString folderId() const { return m_folderId; }
    void setFolderId(const QString &folderId);
    ChatPanelSwitch *panel() const { return m_panel; }
    void setPanel(ChatPanelSwitch *panel);
    QQuickItem *pane() const { return m_pane; }
    void setPane(QQuickItem *pane);
    router::RoutePage *route() const;
    void setRoute(router::RoutePage *route);

    QString conversationId() const { return m_conversationId; }
    bool fresh() const { return m_fresh; }
    bool panelShown() const { return m_panelShown; }
    QAbstractItemModel *conversations() { return &m_list.model(); }
    const ChatListModel &model() const { return m_list.model(); }
    ChatPanelBody body() const { return m_list.body(); }
    int bodyValue() const { return int(m_list.body()); }
    bool newChatCurrent() const { return m_newChatCurrent; }
    QString note() const { return m_note; }

    /// The drawer's width on a body `bodyWidth` wide.
    static qreal drawerWidth(qreal bodyWidth);
    Q_INVOKABLE qreal drawerWidthFor(qreal bodyWidth) const;

    void classBegin() override { }
    void componentComplete() override;

    /// "새 채팅": a new chat in the scope of the one shown, unless the one shown is an empty new chat.
    Q_INVOKABLE void startNew();
    /// A past chat from the drawer; the one shown is not opened again.
    Q_INVOKABLE void openPast(const QString &conversationId);
    Q_INVOKABLE void closePanel();
    /// Fetches the server's unified chats again.
    Q_INVOKABLE void retry();
    Q_INVOKABLE void showActions(const QString &conversationId);
    Q_INVOKABLE void openAllChats();

Q_SIGNALS:
    void inputsChanged();
    void panelChanged();
    void conversationChanged();
    void drawerChanged();

private:
    void start();
    void open();
    std::optional<ChatScope> initialScope() const;
    void switchTo(const QString &id, bool fresh, std::function<void(ChatNotifier &)> followUp);
    void moveToNewConversation();
    bool isEmptyNew() const;
    void panelToggled();
    void listenDrawer();
    void connectDrawer();
    void updateDrawer();

    QPointer<state::Container> m_run;
    state::Listener<ChatNotifier> m_chat;
    QString m_chatId;
    QString m_folderId;
    QPointer<ChatPanelSwitch> m_panel;
    QPointer<QQuickItem> m_pane;
    QPointer<router::RoutePage> m_route;
    QPointer<ScreenDialogs> m_dialogs;
    QString m_conversationId;
    bool m_fresh = false;
    std::function<void()> m_release;
    bool m_readsRoute = false;
    bool m_started = false;
    bool m_moving = false;
    bool m_panelShown = false;
    QMetaObject::Connection m_panelConnection;
    state::Listener<UnifiedChatLinesNotifier> m_lines;
    state::Listener<UnifiedChatsOfflineNotifier> m_offline;
    QList<QMetaObject::Connection> m_drawerConnections;
    ChatPanelList m_list;
    bool m_newChatCurrent = false;
    QString m_note;
};

} // namespace tavoni

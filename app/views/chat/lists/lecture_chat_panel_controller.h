#pragma once

#include "app/views/chat/lists/chat_panel_list.h"
#include "platform/state/subscription.h"

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QQuickItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

Q_MOC_INCLUDE("platform/router/route_page.h")

namespace tavoni {

namespace router {
class RoutePage;
}
namespace state {
class Container;
}

class ChatNotifier;
class ConversationsLoad;
class ScreenDialogs;

/// The state behind a lecture's (or book's) chat list panel: the lecture's conversations with the one the lecture
/// shows marked, whether its new chat is the one shown, and the panel's actions. A reload keeps the list it showed.
/// The run is found when QML completes it; `attach` serves tests.
class LectureChatPanelController : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(QString lectureId READ lectureId WRITE setLectureId NOTIFY inputsChanged)
    /// The wording says "PDF" instead of "강의".
    Q_PROPERTY(bool isBook READ isBook WRITE setIsBook NOTIFY inputsChanged)
    /// The panel's item: its dialogs and its window's width.
    Q_PROPERTY(QQuickItem *pane READ pane WRITE setPane NOTIFY inputsChanged)
    /// The page the panel is on; its router opens all chats.
    Q_PROPERTY(tavoni::router::RoutePage *route READ route WRITE setRoute NOTIFY inputsChanged)
    Q_PROPERTY(QString title READ title NOTIFY inputsChanged)
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY inputsChanged)
    Q_PROPERTY(QAbstractItemModel *conversations READ conversations CONSTANT)
    /// A `ChatPanelBody`, read as int for Qt 6.4's compiled bindings.
    Q_PROPERTY(int body READ bodyValue NOTIFY viewChanged)
    Q_PROPERTY(bool newChatCurrent READ newChatCurrent NOTIFY viewChanged)

public:
    explicit LectureChatPanelController(QObject *parent = nullptr);
    ~LectureChatPanelController() override;

    void attach(state::Container &container);
    /// The dialogs the row actions ask with; by default the kit's over `pane`.
    void setDialogs(ScreenDialogs *dialogs);

    QString lectureId() const { return m_lectureId; }
    void setLectureId(const QString &lectureId);
    bool isBook() const { return m_isBook; }
    void setIsBook(bool isBook);
    QQuickItem *pane() const { return m_pane; }
    void setPane(QQuickItem *pane);
    router::RoutePage *route() const;
    void setRoute(router::RoutePage *route);
    QString title() const;
    QString emptyText() const;
    QAbstractItemModel *conversations() { return &m_list.model(); }
    const ChatListModel &model() const { return m_list.model(); }
    ChatPanelBody body() const { return m_list.body(); }
    int bodyValue() const { return int(m_list.body()); }
    bool newChatCurrent() const { return m_newChatCurrent; }

    void classBegin() override { }
    void componentComplete() override;

    /// Fetches the lecture's list again (the load error's and the drop banner's retry).
    Q_INVOKABLE void retry();
    /// "새 채팅": the lecture switches to a new chat, unless it shows an empty one already.
    Q_INVOKABLE void startNewChat();
    /// A tapped row: the lecture switches to that conversation.
    Q_INVOKABLE void open(const QString &conversationId);
    /// The row's menu button or long press.
    Q_INVOKABLE void showActions(const QString &conversationId);
    /// The footer "전체 채팅 보기".
    Q_INVOKABLE void openAllChats();

Q_SIGNALS:
    void inputsChanged();
    void viewChanged();

private:
    void follow();
    void connectLoad();
    void update();
    /// The user chose a chat: the pane's field takes the focus.
    void requestFieldFocus();

    QPointer<state::Container> m_run;
    QString m_lectureId;
    bool m_isBook = false;
    QPointer<QQuickItem> m_pane;
    QPointer<router::RoutePage> m_route;
    QPointer<ScreenDialogs> m_dialogs;
    state::Listener<ChatNotifier> m_chat;
    state::Listener<ConversationsLoad> m_load;
    QMetaObject::Connection m_loadConnection;
    ChatPanelList m_list;
    bool m_newChatCurrent = false;
};

} // namespace tavoni

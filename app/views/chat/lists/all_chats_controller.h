#pragma once

#include "app/views/chat/lists/chat_list_model.h"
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
class Router;
} // namespace router
namespace state {
class Container;
}

class AllChatsNotifier;
class FolderListNotifier;
class LectureListNotifier;
class ScreenDialogs;

namespace all_chats_body {
Q_NAMESPACE
QML_NAMED_ELEMENT(AllChatsBody)
/// What the all chats screen shows below its banner.
enum class AllChatsBody {
    loading, // nothing shown yet, a fetch under way
    failed, // nothing shown yet, the last fetch failed
    empty, // a list came and holds nothing
    list, // the rows
    Loading = loading,
    Failed = failed,
    Empty = empty,
    List = list
};
Q_ENUM_NS(AllChatsBody)
} // namespace all_chats_body

namespace all_chats_footer {
Q_NAMESPACE
QML_NAMED_ELEMENT(AllChatsFooter)
/// The extra entry after the rows.
enum class AllChatsFooter {
    none,
    loading, // a fetch runs
    error, // the last fetch failed; "다시 시도" repeats it
    None = none,
    Loading = loading,
    Error = error
};
Q_ENUM_NS(AllChatsFooter)
} // namespace all_chats_footer

using all_chats_body::AllChatsBody;
using all_chats_footer::AllChatsFooter;

/// The state behind the all chats screen, as a page or as the dashboard's pane: the rows of every conversation with
/// its lecture or scope chip (following the lecture titles and folder names), what the body and the footer show,
/// the next page near the end, and opening a conversation by its kind. Refreshes the list when it starts.
class AllChatsController : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    /// Inside the dashboard's pane: a unified chat opens in the pane, not as a page.
    Q_PROPERTY(bool embedded READ embedded WRITE setEmbedded NOTIFY inputsChanged)
    Q_PROPERTY(QQuickItem *pane READ pane WRITE setPane NOTIFY inputsChanged)
    Q_PROPERTY(tavoni::router::RoutePage *route READ route WRITE setRoute NOTIFY inputsChanged)
    Q_PROPERTY(QAbstractItemModel *conversations READ conversations CONSTANT)
    /// An `AllChatsBody`.
    Q_PROPERTY(int body READ bodyValue NOTIFY viewChanged)
    /// An `AllChatsFooter`.
    Q_PROPERTY(int footer READ footerValue NOTIFY viewChanged)
    Q_PROPERTY(bool offline READ offline NOTIFY viewChanged)

public:
    /// Closer than this to the end of the list, the next page is asked for.
    static constexpr qreal nextPageDistance = 400;
    static inline const QString noLectureText = QStringLiteral("강의가 휴지통에 있거나 삭제돼 열 수 없어요.");

    explicit AllChatsController(QObject *parent = nullptr);
    ~AllChatsController() override;

    void attach(state::Container &container);
    void setDialogs(ScreenDialogs *dialogs);

    bool embedded() const { return m_embedded; }
    void setEmbedded(bool embedded);
    QQuickItem *pane() const { return m_pane; }
    void setPane(QQuickItem *pane);
    router::RoutePage *route() const;
    void setRoute(router::RoutePage *route);
    QAbstractItemModel *conversations() { return &m_model; }
    const ChatListModel &model() const { return m_model; }
    AllChatsBody body() const { return m_body; }
    int bodyValue() const { return int(m_body); }
    AllChatsFooter footer() const { return m_footer; }
    int footerValue() const { return int(m_footer); }
    bool offline() const { return m_offline; }

    void classBegin() override { }
    void componentComplete() override;

    /// Pull to refresh, the drop banner's and the first failure's retry.
    Q_INVOKABLE void refresh();
    /// The footer's retry: the kind of fetch that failed.
    Q_INVOKABLE void retry();
    /// The list scrolled: `remaining` pixels are left below what is visible.
    Q_INVOKABLE void scrolled(qreal remaining);
    Q_INVOKABLE void open(const QString &conversationId);
    Q_INVOKABLE void showActions(const QString &conversationId);

Q_SIGNALS:
    void inputsChanged();
    void viewChanged();

private:
    void listen();
    void update();
    router::Router *router() const;

    QPointer<state::Container> m_run;
    bool m_embedded = false;
    QPointer<QQuickItem> m_pane;
    QPointer<router::RoutePage> m_route;
    QPointer<ScreenDialogs> m_dialogs;
    state::Listener<AllChatsNotifier> m_all;
    state::Listener<LectureListNotifier> m_lectures;
    state::Listener<FolderListNotifier> m_folders;
    QList<QMetaObject::Connection> m_connections;
    ChatListModel m_model;
    AllChatsBody m_body = AllChatsBody::loading;
    AllChatsFooter m_footer = AllChatsFooter::none;
    bool m_offline = false;
};

} // namespace tavoni

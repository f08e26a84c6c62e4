#pragma once

#include "app/views/chat/pane/chat_bubble_model.h"
#include "app/views/chat/pane/study_chat_drafts.h"
#include "platform/state/subscription.h"

#include <qcoro/qcorotask.h>

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QQuickItem>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <optional>

Q_MOC_INCLUDE("platform/router/route_page.h")
Q_MOC_INCLUDE("platform/router/router.h")

namespace tavoni {

namespace router {
class RoutePage;
class Router;
} // namespace router
namespace state {
class Container;
}

class ChatNotifier;
class FolderListNotifier;
class LectureCountNotifier;
class ScreenDialogs;
class SuggestedQuestionsNotifier;
struct ChatScope;

namespace chat_pane_body {
Q_NAMESPACE
QML_NAMED_ELEMENT(ChatPaneBody)
/// What the chat pane's main area shows.
enum class ChatPaneBody {
    list, // the messages
    historyError, // no messages, and the history could not be loaded
    welcome, // no messages yet
    // QML reads only keys that start upper-case.
    List = list,
    HistoryError = historyError,
    Welcome = welcome
};
Q_ENUM_NS(ChatPaneBody)
} // namespace chat_pane_body

using chat_pane_body::ChatPaneBody;

/// The state behind the study chat pane, in one of two modes: a lecture's (or book's) chat, which it follows for its
/// whole life and sends through the chat notifier, or one unified conversation, which the unified chat screen
/// follows and which sends through the unified operations within the scope picked for it. It turns the chat state
/// into the list's rows, keeps the input text as a draft per thread, sends, sends suggestions and resends, and asks
/// the list to show the newest row after each. The pane hands in its own item (for frames and dialogs) and its
/// route; the run is found when QML completes it.
class StudyChatController : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    /// The lecture or book whose chat is shown; empty in unified mode.
    Q_PROPERTY(QString lectureId READ lectureId WRITE setLectureId NOTIFY inputsChanged)
    /// The unified conversation shown; empty in lecture mode.
    Q_PROPERTY(QString unifiedId READ unifiedId WRITE setUnifiedId NOTIFY inputsChanged)
    /// The book screen's chat: its wording says "PDF" and it offers the fixed suggestions.
    Q_PROPERTY(bool isBook READ isBook WRITE setIsBook NOTIFY inputsChanged)
    Q_PROPERTY(tavoni::router::RoutePage *route READ route WRITE setRoute NOTIFY routeChanged)
    Q_PROPERTY(tavoni::router::Router *router READ router NOTIFY routeChanged)
    Q_PROPERTY(QQuickItem *pane READ pane WRITE setPane NOTIFY paneChanged)
    Q_PROPERTY(bool unified READ unified NOTIFY inputsChanged)
    /// Where the list's dropped history items are counted.
    Q_PROPERTY(QString dropScope READ dropScope NOTIFY inputsChanged)
    Q_PROPERTY(QAbstractItemModel *bubbles READ bubbles CONSTANT)
    /// Changes whenever the list must start again at its newest row: another chat or another thread.
    Q_PROPERTY(QString listIdentity READ listIdentity NOTIFY listIdentityChanged)
    /// A `ChatPaneBody`, read as int for Qt 6.4's compiled bindings.
    Q_PROPERTY(int body READ bodyValue NOTIFY viewChanged)
    Q_PROPERTY(bool streaming READ streaming NOTIFY viewChanged)
    Q_PROPERTY(bool aiConsentRequired READ aiConsentRequired NOTIFY viewChanged)
    /// The welcome view's questions (none in unified mode).
    Q_PROPERTY(QStringList suggestions READ suggestions NOTIFY viewChanged)
    Q_PROPERTY(QString welcomeMessage READ welcomeMessage NOTIFY viewChanged)
    Q_PROPERTY(QString hint READ hint NOTIFY viewChanged)
    Q_PROPERTY(bool sendEnabled READ sendEnabled NOTIFY viewChanged)
    /// Unified mode: the scope button's text.
    Q_PROPERTY(QString scopeText READ scopeText NOTIFY viewChanged)

public:
    explicit StudyChatController(QObject *parent = nullptr);
    ~StudyChatController() override;

    QString lectureId() const { return m_lectureId; }
    void setLectureId(const QString &lectureId);
    QString unifiedId() const { return m_unifiedId; }
    void setUnifiedId(const QString &unifiedId);
    bool isBook() const { return m_isBook; }
    void setIsBook(bool isBook);
    router::RoutePage *route() const { return m_route; }
    void setRoute(router::RoutePage *route);
    router::Router *router() const;
    QQuickItem *pane() const { return m_pane; }
    void setPane(QQuickItem *pane);

    bool unified() const { return !m_unifiedId.isEmpty(); }
    QString dropScope() const;
    QAbstractItemModel *bubbles() { return &m_bubbles; }
    const QList<ChatBubble> &rows() const { return m_bubbles.rows(); }
    QString listIdentity() const;
    ChatPaneBody body() const { return m_shown.body; }
    int bodyValue() const { return int(m_shown.body); }
    bool streaming() const { return m_shown.streaming; }
    bool aiConsentRequired() const { return m_shown.aiConsentRequired; }
    QStringList suggestions() const { return m_shown.suggestions; }
    QString welcomeMessage() const { return m_shown.welcomeMessage; }
    QString hint() const { return m_shown.hint; }
    bool sendEnabled() const { return m_shown.sendEnabled; }
    QString scopeText() const { return m_shown.scopeText; }
    /// The text the field holds, as last reported or written.
    QString fieldText() const { return m_drafts.fieldText(); }

    void classBegin() override { }
    void componentComplete() override;

    /// Every change of the input field.
    Q_INVOKABLE void fieldEdited(const QString &text);
    /// Sends the field's text, when it may be sent now; otherwise the text stays.
    Q_INVOKABLE void send();
    Q_INVOKABLE void sendSuggestion(const QString &text);
    Q_INVOKABLE void resend(const QString &clientId);
    /// Loads the history again (the error's and the drop banner's retry).
    Q_INVOKABLE void reload();
    /// The consent banner's "동의하기".
    Q_INVOKABLE void agreeToAi();
    /// The scope button: picks where the next question searches.
    Q_INVOKABLE void pickScope();
    /// A footer's offer to ask `question` again in another scope.
    Q_INVOKABLE void askAgain(const QString &question);

Q_SIGNALS:
    void inputsChanged();
    void routeChanged();
    void paneChanged();
    void viewChanged();
    void listIdentityChanged();
    /// The pane writes `text` into its field now.
    void writeField(const QString &text);
    /// The list goes to its newest row: animated, or at once when motion is reduced.
    void scrollToLatest(bool animated);

private:
    /// What QML last heard.
    struct Shown
    {
        ChatPaneBody body = ChatPaneBody::welcome;
        bool streaming = false;
        bool aiConsentRequired = false;
        QStringList suggestions;
        QString welcomeMessage;
        QString hint;
        bool sendEnabled = false;
        QString scopeText;

        bool operator==(const Shown &) const = default;
    };

    /// The id every notifier call takes: the conversation in unified mode, else the lecture.
    QString id() const { return unified() ? m_unifiedId : m_lectureId; }
    void inputsReplaced(const QString &oldLecture);
    void listenUnified();
    void refresh();
    void updateIdentity();
    bool canSendNow() const;
    std::optional<ChatScope> sendScope() const;
    QString unifiedWelcome(const std::optional<ChatScope> &scope, const std::optional<QString> &label) const;
    void connectSuggested();
    void startFollowing();
    void stopFollowing();
    void loadLater();
    void afterNextFrame(std::function<void()> action);
    void requestScrollToLatest();
    ScreenDialogs *dialogs();
    QCoro::Task<void> runPickScope(std::optional<QString> question);

    QString m_lectureId;
    QString m_unifiedId;
    bool m_isBook = false;
    QPointer<router::RoutePage> m_route;
    QPointer<QQuickItem> m_pane;
    QPointer<state::Container> m_run;
    QPointer<ScreenDialogs> m_dialogs;
    QMetaObject::Connection m_coveredConnection;
    QMetaObject::Connection m_suggestedConnection;
    QMetaObject::Connection m_countConnection;

    state::Listener<ChatNotifier> m_chat;
    state::Listener<SuggestedQuestionsNotifier> m_suggested;
    state::Listener<FolderListNotifier> m_folders;
    state::Listener<LectureCountNotifier> m_count;
    std::optional<QString> m_countFolder;
    std::function<void()> m_release;

    StudyChatDrafts m_drafts;
    ChatBubbleModel m_bubbles;
    Shown m_shown;
    /// The list's identity: the chat shown, the last conversation seen for a lecture, the thread changes counted.
    QString m_identityId;
    std::optional<QString> m_identityConversation;
    int m_generation = 0;
};

} // namespace tavoni

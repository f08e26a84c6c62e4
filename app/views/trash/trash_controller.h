#pragma once

#include "app/views/trash/trash_chat_model.h"
#include "app/views/trash/trash_lecture_model.h"
#include "platform/state/subscription.h"

#include <qcoro/qcorotask.h>

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <exception>
#include <functional>

namespace tavoni {

namespace state {
class Container;
}

class ArchivedLectureListNotifier;
class ConversationsLoad;
class ScreenDialogs;
class TrashActions;

namespace trash_tab {
Q_NAMESPACE
QML_NAMED_ELEMENT(TrashTab)
/// The trash screen's two tabs.
enum class TrashTab { lectures, chats, Lectures = lectures, Chats = chats };
Q_ENUM_NS(TrashTab)
} // namespace trash_tab

namespace trash_body {
Q_NAMESPACE
QML_NAMED_ELEMENT(TrashBody)
/// What one of the trash screen's lists shows.
enum class TrashBody { loading, failed, empty, list, Loading = loading, Failed = failed, Empty = empty, List = list };
Q_ENUM_NS(TrashBody)
} // namespace trash_body

using trash_body::TrashBody;
using trash_tab::TrashTab;

/// The state behind the trash screen, as the page "/trash" or as the dashboard's trash pane: the selected tab, the
/// rows of the trashed lectures and chats with what each list shows, and the restore and delete-for-good of a row,
/// each behind its question. Keeps no copy of the lists: a restored or purged item leaves when its list reloads.
/// Failures are told on the screen; every step after a wait checks that the screen is still there.
class TrashController : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    /// A `TrashTab`; lectures at start.
    Q_PROPERTY(int tab READ tabValue WRITE setTabValue NOTIFY tabChanged)
    Q_PROPERTY(QAbstractItemModel *lectures READ lectureRows CONSTANT)
    Q_PROPERTY(QAbstractItemModel *chats READ chatRows CONSTANT)
    /// A `TrashBody` for each list.
    Q_PROPERTY(int lectureBody READ lectureBodyValue NOTIFY listsChanged)
    Q_PROPERTY(int chatBody READ chatBodyValue NOTIFY listsChanged)

public:
    static inline const QString restoreFailedText = QStringLiteral("복원에 실패했어요. 잠시 후 다시 시도해주세요.");
    static inline const QString deleteFailedText = QStringLiteral("삭제에 실패했어요. 잠시 후 다시 시도해주세요.");

    explicit TrashController(QObject *parent = nullptr);
    ~TrashController() override;

    /// Follows the run's lists and acts through its `TrashActions`; the view's own dialogs unless some were set.
    void attach(state::Container &container);
    void setDialogs(ScreenDialogs *dialogs);

    TrashTab tab() const { return m_tab; }
    int tabValue() const { return int(m_tab); }
    void setTabValue(int tab);
    QAbstractItemModel *lectureRows() { return &m_lectures; }
    QAbstractItemModel *chatRows() { return &m_chats; }
    const TrashLectureModel &lectureModel() const { return m_lectures; }
    const TrashChatModel &chatModel() const { return m_chats; }
    TrashBody lectureBody() const { return m_lectureBody; }
    int lectureBodyValue() const { return int(m_lectureBody); }
    TrashBody chatBody() const { return m_chatBody; }
    int chatBodyValue() const { return int(m_chatBody); }

    void classBegin() override { }
    void componentComplete() override;

    Q_INVOKABLE void restoreLecture(const QString &lectureId);
    Q_INVOKABLE void deleteLecture(const QString &lectureId);
    Q_INVOKABLE void restoreChat(const QString &conversationId);
    Q_INVOKABLE void purgeChat(const QString &conversationId);
    /// The retries and the pull to refresh: the list loads again, without waiting for it.
    Q_INVOKABLE void reloadLectures();
    Q_INVOKABLE void reloadChats();

Q_SIGNALS:
    void tabChanged();
    void listsChanged();

private:
    struct Question
    {
        bool danger = false;
        QString title;
        QString body;
        QString confirmLabel;
    };
    using Action = std::function<QCoro::Task<void>(TrashActions &)>;
    using FailureText = std::function<QString(const std::exception_ptr &)>;

    static QCoro::Task<void> ask(QPointer<ScreenDialogs> dialogs, TrashActions *actions, Question question,
        Action action, FailureText failureText);
    void start(Question question, Action action, FailureText failureText);
    void listen();
    void update();

    QPointer<state::Container> m_run;
    QPointer<ScreenDialogs> m_dialogs;
    TrashActions *m_actions = nullptr;
    state::Listener<ArchivedLectureListNotifier> m_lectureList;
    state::Listener<ConversationsLoad> m_chatList;
    QList<QMetaObject::Connection> m_connections;
    TrashTab m_tab = TrashTab::lectures;
    TrashLectureModel m_lectures;
    TrashChatModel m_chats;
    TrashBody m_lectureBody = TrashBody::loading;
    TrashBody m_chatBody = TrashBody::loading;
};

} // namespace tavoni

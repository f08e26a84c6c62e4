#pragma once

#include "app/views/quiz/quiz_collection_content.h"
#include "app/views/quiz/quiz_source_list_model.h"
#include "platform/state/item_follow.h"

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QQuickItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace tavoni {

namespace state {
class Container;
}

class LectureNotesNotifier;
class QuizNotifier;
class ScreenDialogs;

namespace quiz_create_menu_mode {
Q_NAMESPACE
QML_NAMED_ELEMENT(QuizCreateMenuMode)
/// What the creation menu over the collection shows, if anything.
enum class QuizCreateMenuMode {
    hidden,
    create, // the count and the type tiles
    capNotice, // the lecture's questions are all made
    Hidden = hidden,
    Create = create,
    CapNotice = capNotice
};
Q_ENUM_NS(QuizCreateMenuMode)
} // namespace quiz_create_menu_mode

using quiz_create_menu_mode::QuizCreateMenuMode;

/// The state behind a lecture's quiz collection: what it lists, derived from the quiz state and the self-check
/// questions of the lecture's notes; the queues its controls start; the creation menu's mode; and the controller's
/// reports (a failed generation, the cap of questions), each shown once, after the frame in which it arrived and
/// only while the collection is still there, so a report that finds no collection waits for the next one. The
/// collection hands in its own item (for frames and snack bars); the run is found when QML completes it.
class QuizCollectionModel : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(QString lectureId READ lectureId WRITE setLectureId NOTIFY lectureIdChanged)
    Q_PROPERTY(QQuickItem *view READ view WRITE setView NOTIFY viewItemChanged)
    Q_PROPERTY(QAbstractItemModel *sources READ sources CONSTANT)
    /// A `QuizCollectionBody`, read as int for Qt 6.4's compiled bindings.
    Q_PROPERTY(int body READ bodyValue NOTIFY contentChanged)
    Q_PROPERTY(QString loadError READ loadError NOTIFY contentChanged)
    Q_PROPERTY(int total READ total NOTIFY contentChanged)
    Q_PROPERTY(int right READ right NOTIFY contentChanged)
    Q_PROPERTY(int wrong READ wrong NOTIFY contentChanged)
    Q_PROPERTY(int unanswered READ unanswered NOTIFY contentChanged)
    Q_PROPERTY(QString unansweredSubtitle READ unansweredSubtitle NOTIFY contentChanged)
    Q_PROPERTY(QString wrongSubtitle READ wrongSubtitle NOTIFY contentChanged)
    /// A `QuizCreateMenuMode`, read as int.
    Q_PROPERTY(int menuMode READ menuModeValue NOTIFY menuModeChanged)

public:
    explicit QuizCollectionModel(QObject *parent = nullptr);
    ~QuizCollectionModel() override;

    QString lectureId() const { return m_lectureId; }
    void setLectureId(const QString &lectureId);
    QQuickItem *view() const { return m_view; }
    void setView(QQuickItem *view);
    QAbstractItemModel *sources() { return &m_sources; }
    const QuizCollectionContent &content() const { return m_content; }

    QuizCollectionBody body() const { return m_content.body; }
    int bodyValue() const { return int(m_content.body); }
    QString loadError() const { return m_content.loadError.value_or(QString()); }
    int total() const { return m_content.counts.total(); }
    int right() const { return m_content.counts.right; }
    int wrong() const { return m_content.counts.wrong; }
    int unanswered() const { return m_content.counts.unanswered; }
    QString unansweredSubtitle() const { return m_content.unansweredSubtitle(); }
    QString wrongSubtitle() const { return m_content.wrongSubtitle(); }
    QuizCreateMenuMode menuMode() const { return m_menuMode; }
    int menuModeValue() const { return int(m_menuMode); }

    void classBegin() override { }
    void componentComplete() override;

    Q_INVOKABLE void startUnanswered();
    Q_INVOKABLE void startWrong();
    Q_INVOKABLE void startShuffled();
    /// A source row: its set's questions, or the self-check questions.
    Q_INVOKABLE void startSource(const QString &key);
    /// The (+) button: the creation menu, except on the sample lecture.
    Q_INVOKABLE void openMenu();
    /// The scrim, the menu's close button and a tap on a type.
    Q_INVOKABLE void closeMenu();
    /// The cap notice's buttons: close the menu, then start the queue.
    Q_INVOKABLE void capRetryWrong();
    Q_INVOKABLE void capShuffleAll();
    /// "다시 시도" of the load error.
    Q_INVOKABLE void retry();

Q_SIGNALS:
    void lectureIdChanged();
    void viewItemChanged();
    void contentChanged();
    void menuModeChanged();

private:
    void listenNotes();
    void refresh();
    void checkReports();
    void afterFrame(std::function<void()> action);
    void start(const QuizQueueStart &queue);
    void setMenuMode(QuizCreateMenuMode mode);
    void showError(const QString &message, bool needsConsent);
    ScreenDialogs *dialogs();

    QString m_lectureId;
    QPointer<QQuickItem> m_view;
    QPointer<state::Container> m_run;
    QPointer<ScreenDialogs> m_dialogs;
    state::ItemFollow<QuizNotifier> m_quiz;
    state::ItemFollow<LectureNotesNotifier> m_notes;
    QuizCollectionContent m_content;
    QuizSourceListModel m_sources;
    QuizCreateMenuMode m_menuMode = QuizCreateMenuMode::hidden;
    /// The cap notice of the current report was taken.
    bool m_capLatch = false;
    /// The current error text was shown.
    bool m_errorLatch = false;
};

} // namespace tavoni

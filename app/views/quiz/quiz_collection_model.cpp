#include "app/views/quiz/quiz_collection_model.h"

#include "app/models/notes/study_check_parse.h"
#include "app/providers/notes/notes_data.h"
#include "app/providers/quiz/quiz_providers.h"
#include "app/widgets/frame_scheduler.h"
#include "platform/async/guard.h"
#include "platform/async/spawn.h"
#include "platform/state/container.h"
#include "platform/state/provider_handle.h"

namespace tavoni {

namespace {
const QString quizCollectionModelTag = QStringLiteral("[QuizCollection] ");
} // namespace

QuizCollectionModel::QuizCollectionModel(QObject *parent)
    : QObject(parent)
{
}

QuizCollectionModel::~QuizCollectionModel()
{
    QObject::disconnect(m_notesConnection);
}

void QuizCollectionModel::setLectureId(const QString &lectureId)
{
    async::guard(quizCollectionModelTag, [&] {
        if (m_lectureId == lectureId)
            return;
        m_lectureId = lectureId;
        Q_EMIT lectureIdChanged();
        if (!m_run)
            return;
        listenNotes();
        refresh();
    });
}

void QuizCollectionModel::setView(QQuickItem *view)
{
    async::guard(quizCollectionModelTag, [&] {
        if (m_view == view)
            return;
        m_view = view;
        Q_EMIT viewItemChanged();
    });
}

void QuizCollectionModel::componentComplete()
{
    async::guard(quizCollectionModelTag, [&] {
        state::Container *run = state::containerServing(this);
        if (!run)
            return;
        m_run = run;
        m_quiz = run->listen(quizProvider);
        connect(m_quiz.get(), &QuizNotifier::stateChanged, this,
            async::guarded(quizCollectionModelTag, this, &QuizCollectionModel::refresh));
        listenNotes();
        refresh();
        if (!m_lectureId.isEmpty())
            async::spawn(m_quiz.get()->loadSessions(m_lectureId), quizCollectionModelTag);
    });
}

void QuizCollectionModel::listenNotes()
{
    QObject::disconnect(m_notesConnection);
    m_notes = state::Listener<LectureNotesNotifier>();
    if (!m_run || m_lectureId.isEmpty())
        return;
    m_notes = m_run->listen(lectureNotesProvider, m_lectureId, [this] {
        // The notes were rebuilt (their result was written again): listen to the new ones.
        QMetaObject::invokeMethod(this,
            async::guarded(quizCollectionModelTag,
                [this] {
                    listenNotes();
                    refresh();
                }),
            Qt::QueuedConnection);
    });
    if (LectureNotesNotifier *notes = m_notes.get())
        m_notesConnection = connect(notes, &LoadState::changed, this,
            async::guarded(quizCollectionModelTag, this, &QuizCollectionModel::refresh));
}

void QuizCollectionModel::refresh()
{
    QuizNotifier *quiz = m_quiz.get();
    if (!quiz)
        return;
    QList<StudyCheckPair> selfCheckSource;
    if (LectureNotesNotifier *notes = m_notes.get(); notes && notes->value())
        selfCheckSource = parseStudyCheck(notes->value()->summaryMarkdown).items;
    QuizCollectionContent next = QuizCollectionContent::of(m_lectureId, quiz->state(),
        selfCheckSource.isEmpty() ? QList<QuizSolveItem>() : quiz->selfCheckItems(m_lectureId, selfCheckSource),
        quiz->aiSetItems(m_lectureId));
    const bool changed = next.body != m_content.body || next.loadError != m_content.loadError
        || next.counts != m_content.counts || next.all != m_content.all;
    m_content = std::move(next);
    m_sources.apply(m_content.rows);
    if (changed)
        Q_EMIT contentChanged();
    checkReports();
}

void QuizCollectionModel::checkReports()
{
    const QuizState &state = m_quiz.get()->state();
    if (state.capNoticeLectureId == m_lectureId) {
        if (!m_capLatch) {
            m_capLatch = true;
            afterFrame([this] {
                setMenuMode(QuizCreateMenuMode::capNotice);
                if (QuizNotifier *quiz = m_quiz.get())
                    quiz->clearCapNotice();
            });
        }
    } else {
        m_capLatch = false;
    }

    if (!state.lastError) {
        m_errorLatch = false;
    } else if (!m_errorLatch) {
        m_errorLatch = true;
        const QString message = *state.lastError;
        const bool needsConsent = state.lastErrorNeedsAiConsent;
        afterFrame([this, message, needsConsent] {
            showError(message, needsConsent);
            if (QuizNotifier *quiz = m_quiz.get())
                quiz->clearError();
        });
    }
}

void QuizCollectionModel::afterFrame(std::function<void()> action)
{
    if (!m_run || !m_view)
        return;
    QPointer<QuizCollectionModel> self(this);
    m_run->read(frameSchedulerProvider)->get()->afterNextFrame(m_view, [self, action = std::move(action)] {
        if (self)
            action();
    });
}

void QuizCollectionModel::setMenuMode(QuizCreateMenuMode mode)
{
    if (m_menuMode == mode)
        return;
    m_menuMode = mode;
    Q_EMIT menuModeChanged();
}

} // namespace tavoni

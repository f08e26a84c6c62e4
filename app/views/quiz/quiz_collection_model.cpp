/*
 * Keeps a lecture's quiz collection in step with two followed sources, the quiz state and the
 * lecture's notes. A change in either runs refresh(), which rebuilds the whole content, hands the
 * rows to the list model, signals if the rest differs, and then looks for reports in the state.
 * Reports are acted on after the next frame and then cleared in the notifier. The follows start in
 * componentComplete(); until then the setters only store and signal.
 */
#include "app/views/quiz/quiz_collection_model.h"

#include "app/models/notes/study_check_parse.h"
#include "app/providers/notes/notes_data.h"
#include "app/providers/quiz/quiz_providers.h"
#include "app/widgets/frame_scheduler.h"
#include "platform/async/guard.h"
#include "platform/async/spawn.h"
#include "platform/state/container.h"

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
    // The content and the sources are gone before the follows: nothing may refresh from here on.
    m_notes.reset();
    m_quiz.reset();
}

void QuizCollectionModel::setLectureId(const QString &lectureId)
{
    async::guard(quizCollectionModelTag, [&] {
        if (m_lectureId == lectureId)
            return;
        m_lectureId = lectureId;
        Q_EMIT lectureIdChanged();
        // Before completion only the id is stored, and componentComplete() does the rest. Later,
        // the notes follow must move to the new lecture first, since refresh() reads whatever
        // notes it holds.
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
        // Without a quiz follow, refresh() has no state to read, so the setup stops. Otherwise the
        // order counts: listenNotes() needs m_run, and refresh() shows what the state already
        // holds before the load is spawned.
        if (!m_quiz.attach(
                this, quizCollectionModelTag, quizProvider, &QuizNotifier::stateChanged, [this] { refresh(); }))
            return;
        m_run = m_quiz.run();
        listenNotes();
        refresh();
        if (!m_lectureId.isEmpty())
            async::spawn(m_quiz.get()->loadSessions(m_lectureId), quizCollectionModelTag);
    });
}

void QuizCollectionModel::listenNotes()
{
    // Dropping the follow keeps refresh() from reading the notes of an earlier lecture.
    if (!m_run || m_lectureId.isEmpty()) {
        m_notes.reset();
        return;
    }
    // When the notes are rebuilt (their result written again), the follow takes up the new ones.
    m_notes.attach(
        this, quizCollectionModelTag, lectureNotesProvider, m_lectureId, &LoadState::changed, [this] { refresh(); });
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
    // Compared before the move below replaces the old content. Rows are left out because the
    // source list model receives them separately through apply().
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
        // Several refreshes can come before the frame does; the latch lets only the first schedule
        // the notice. It is released once the state no longer names this lecture, so a later
        // report shows again.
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
        // Copied now, because the state may have changed by the time the frame action runs.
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
    // The actions passed in capture this directly, so they may run only while self is still set.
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

/*
 * Links one question card in QML to the solver that owns the solving state. Once the component is
 * complete, it copies the solver's question and then mirrors the solver's open state and choice on
 * each change, for as long as the solver is still on that question. Taps and grades go the other
 * way: the answer is sent to the quiz provider and then reported to the solver. Opening the notes
 * shows an excerpt, or jumps to the notes when there is none.
 */
#include "app/views/quiz/quiz_card_model.h"

#include "app/models/notes/note_excerpt.h"
#include "app/providers/navigation_state.h"
#include "app/providers/notes/notes_data.h"
#include "app/providers/quiz/quiz_providers.h"
#include "app/views/quiz/quiz_note_sheet.h"
#include "app/views/quiz/quiz_solver_model.h"
#include "platform/async/guard.h"
#include "platform/async/spawn.h"
#include "platform/state/container.h"

namespace tavoni {

namespace {
const QString quizCardModelTag = QStringLiteral("[QuizCard] ");
} // namespace

QuizCardModel::QuizCardModel(QObject *parent)
    : QObject(parent)
{
}

QuizCardModel::~QuizCardModel() = default;

void QuizCardModel::setSolver(QuizSolverModel *solver)
{
    async::guard(quizCardModelTag, [&] {
        if (m_solver == solver)
            return;
        m_solver = solver;
        Q_EMIT solverChanged();
        // Before completion the solver is only stored, as QML may not have set the other
        // properties yet; `componentComplete` then does the first `follow`.
        if (m_complete)
            follow();
    });
}

void QuizCardModel::setView(QQuickItem *view)
{
    async::guard(quizCardModelTag, [&] {
        if (m_view == view)
            return;
        m_view = view;
        Q_EMIT viewItemChanged();
    });
}

void QuizCardModel::componentComplete()
{
    async::guard(quizCardModelTag, [&] {
        m_complete = true;
        follow();
    });
}

void QuizCardModel::follow()
{
    // With no solver or no question, the card keeps what it had.
    if (!m_solver || !m_solver->item())
        return;
    // The card keeps the question it was made for; the solver makes a new card for the next one.
    m_lectureId = m_solver->lectureId();
    // A fresh logic also renews the card's right to submit one answer.
    m_logic = QuizCardLogic(*m_solver->item());
    Q_EMIT questionChanged();
    const auto sync = [this] {
        // Once the solver has moved on, its state describes another question; ignoring it keeps
        // this card's last look while it is still on screen.
        if (!m_solver || m_solver->itemKey() != m_logic.item().itemKey())
            return;
        m_expanded = m_solver->expanded();
        m_selected = m_solver->selected();
        m_options.apply(m_logic.options(m_expanded, m_selected));
        Q_EMIT cardChanged();
    };
    // Drops the link to an earlier solver, so a changed solver does not leave two connections
    // running `sync`.
    QObject::disconnect(m_solverConnection);
    m_solverConnection
        = connect(m_solver, &QuizSolverModel::solverChanged, this, async::guarded(quizCardModelTag, sync));
    // The signal only tells of later changes, so the present state is taken over here.
    sync();
    // Read now, so the notes are normally there by the time "노트에서 보기" is pressed.
    if (state::Container *run = m_solver->run())
        m_notes = run->listen(lectureNotesProvider, m_lectureId);
}

void QuizCardModel::tapOption(int index)
{
    async::guard(quizCardModelTag, [&] {
        // The bounds come from the rows on display, so a card without options accepts no tap.
        if (m_expanded || m_logic.selfGraded() || index < 0 || index >= m_options.rows().size())
            return;
        // The index goes out in decimal, the form `options` compares with: a tap on the third
        // option submits "2".
        submit(QString::number(index), m_logic.isRight(index));
    });
}

void QuizCardModel::grade(bool knew)
{
    async::guard(quizCardModelTag, [&] {
        if (!m_logic.selfGraded())
            return;
        submit(knew ? QStringLiteral("알았다") : QStringLiteral("몰랐다"), knew);
    });
}

void QuizCardModel::reveal()
{
    async::guard(quizCardModelTag, [&] {
        // `m_expanded` is not set here; the new state comes back from the solver through `sync`.
        if (m_solver)
            m_solver->reveal(m_logic.item().itemKey());
    });
}

void QuizCardModel::submit(const QString &answer, bool correct)
{
    // `takeSubmission` must stay last, because it uses up the card's one answer; a missing solver
    // or run then costs nothing.
    if (!m_solver || !m_solver->run() || !m_logic.takeSubmission())
        return;
    QuizNotifier *quiz = m_solver->run()->read(quizProvider);
    // Spawned, not awaited, so the solver hears of the answer below without waiting for the
    // submission to finish.
    async::spawn(quiz->submitSolveResult(correct, m_logic.item(), m_lectureId, answer), quizCardModelTag);
    m_solver->answered(m_logic.item().itemKey(), answer);
}

void QuizCardModel::openNotes()
{
    async::guard(quizCardModelTag, [&] {
        // This refers into `m_logic`, which may be replaced; `jump` captures its own copy.
        const QuizQuestion &question = m_logic.item().question;
        // The jump outlives the card: the sheet may close after the solver moved on.
        std::function<void()> jump = [run = QPointer<state::Container>(m_solver ? m_solver->run() : nullptr),
                                         lectureId = m_lectureId, question] {
            if (run)
                run->read(noteJumpProvider)->jumpTo(lectureId, question.sourceMajor, question.sourceSubtopic);
        };
        QString markdown;
        // Notes that have not loaded leave the markdown empty.
        if (LectureNotesNotifier *notes = m_notes.get(); notes && notes->value())
            markdown = notes->value()->detailedMarkdown;
        const NoteExcerpt excerpt = resolveNoteExcerpt(question.sourceMajor, markdown, question.sourceSubtopic);
        // Without an excerpt there is nothing to put in a sheet, so the jump happens at once.
        if (!excerpt.md) {
            jump();
            return;
        }
        // Only a subtopic excerpt gets its major topic's title as a heading.
        const std::optional<QString> heading
            = excerpt.kind == NoteExcerptKind::subtopic ? excerpt.majorTitle : std::nullopt;
        showQuizNoteSheet(m_view, *excerpt.md, heading, std::move(jump));
    });
}

} // namespace tavoni

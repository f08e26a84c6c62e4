/*
 * Decides what a question card shows from the question, whether the answer side is open and which
 * answer was chosen. Apart from the one-answer latch it changes no state, so callers ask again
 * whenever the open state or the choice changes. Whether the user grades the question is worked
 * out once, at construction, and steers the options, answer box and foot.
 */
#include "app/views/quiz/quiz_card_logic.h"

#include "app/models/quiz/quiz_grading.h"

namespace tavoni {

QuizCardLogic::QuizCardLogic(QuizSolveItem item)
    : m_item(std::move(item))
    , m_selfGraded(isSelfGraded(m_item.question))
{
}

QList<QuizOptionRow> QuizCardLogic::options(bool expanded, const std::optional<QString> &selected) const
{
    const QuizQuestion &question = m_item.question;
    // Stays empty for other question types, which therefore get no option rows.
    QStringList labels;
    if (question.type == u"ox")
        labels = { QStringLiteral("O"), QStringLiteral("X") };
    else if (question.type == u"multiple")
        labels = question.options.value_or(QStringList());

    QList<QuizOptionRow> rows;
    for (int index = 0; index < labels.size(); ++index) {
        QuizOptionRow row { .index = index, .label = labels.at(index) };
        // An empty `selected` equals no index, so nothing is marked as chosen.
        row.chosen = selected == QString::number(index);
        if (expanded) {
            // With option 1 right and "2" selected, row 1 shows right, row 2 wrong and the rest
            // plain. Testing for right first keeps a correct choice from showing as wrong.
            if (isRight(index))
                row.look = QuizOptionLook::right;
            else if (row.chosen)
                row.look = QuizOptionLook::wrong;
        }
        // A question the user grades shows its options only to read them.
        row.tappable = !expanded && !m_selfGraded;
        rows.append(row);
    }
    return rows;
}

bool QuizCardLogic::isRight(int index) const
{
    // For an O/X question, index 0 is "O" and 1 is "X", the order `options` lists them in.
    return m_item.question.correctAnswer == qint64(index);
}

std::optional<QString> QuizCardLogic::answerText() const
{
    const QString text = m_item.question.answer.value_or(QString()).trimmed();
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

QuizAnswerBox QuizCardLogic::answerBox(bool expanded) const
{
    // A question graded on the device gets no box; its right option is marked in the rows instead.
    if (!expanded || !answerText() || !m_selfGraded)
        return QuizAnswerBox::none;
    return m_item.question.type == u"short" ? QuizAnswerBox::correct : QuizAnswerBox::model;
}

bool QuizCardLogic::showsExplanation(bool expanded) const
{
    return expanded && !m_item.question.explanation.trimmed().isEmpty();
}

bool QuizCardLogic::showsNoteLink(bool expanded) const
{
    return expanded && (m_item.question.sourceMajor || m_item.question.sourceSubtopic);
}

QuizCardFoot QuizCardLogic::foot(bool expanded) const
{
    if (!m_selfGraded)
        return QuizCardFoot::none;
    if (expanded)
        return QuizCardFoot::grade;
    // With nothing to reveal the grade is all there is to give.
    const bool hasSomethingToReveal = answerText() || !m_item.question.explanation.trimmed().isEmpty();
    return hasSomethingToReveal ? QuizCardFoot::reveal : QuizCardFoot::grade;
}

bool QuizCardLogic::takeSubmission()
{
    // The latch is never reset; another question needs a new QuizCardLogic.
    if (m_submitted)
        return false;
    m_submitted = true;
    return true;
}

} // namespace tavoni

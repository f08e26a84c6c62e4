#pragma once

#include "app/models/quiz/quiz_solve_item.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace tavoni {

namespace quiz_option_look {
Q_NAMESPACE
QML_NAMED_ELEMENT(QuizOptionLook)
/// How an option of a question card shows.
enum class QuizOptionLook {
    plain, // before the answer side opens, and options neither right nor chosen
    right, // the right option, once the answer side is open
    wrong, // the chosen option when it is not the right one
    Plain = plain,
    Right = right,
    Wrong = wrong
};
Q_ENUM_NS(QuizOptionLook)
} // namespace quiz_option_look

using quiz_option_look::QuizOptionLook;

namespace quiz_card_foot {
Q_NAMESPACE
QML_NAMED_ELEMENT(QuizCardFoot)
/// What closes a question card under its answer side.
enum class QuizCardFoot {
    none, // a question graded on the device
    reveal, // "정답 확인"
    grade, // "몰랐다" and "알았다"
    None = none,
    Reveal = reveal,
    Grade = grade
};
Q_ENUM_NS(QuizCardFoot)
} // namespace quiz_card_foot

using quiz_card_foot::QuizCardFoot;

namespace quiz_answer_box {
Q_NAMESPACE
QML_NAMED_ELEMENT(QuizAnswerBox)
/// The model answer a card shows once its answer side is open.
enum class QuizAnswerBox {
    none,
    model, // "모범 답안" over the answer text
    correct, // "정답: " and the answer text, for short answers
    None = none,
    Model = model,
    Correct = correct
};
Q_ENUM_NS(QuizAnswerBox)
} // namespace quiz_answer_box

using quiz_answer_box::QuizAnswerBox;

/// One option of a question card, as the card draws it.
struct QuizOptionRow
{
    Q_GADGET
    QML_VALUE_TYPE(quizOptionRow)
    Q_PROPERTY(int index MEMBER index)
    Q_PROPERTY(QString label MEMBER label)
    // Read as int: Qt 6.4's compiled bindings fail on a property typed with the enum itself.
    Q_PROPERTY(int look READ lookValue)
    Q_PROPERTY(bool chosen MEMBER chosen)
    Q_PROPERTY(bool tappable MEMBER tappable)

public:
    int index = 0;
    QString label;
    QuizOptionLook look = QuizOptionLook::plain;
    bool chosen = false;
    bool tappable = false;

    int lookValue() const { return int(look); }

    friend bool operator==(const QuizOptionRow &, const QuizOptionRow &) = default;
};

/// The rules of one question card: how its options show, what opens with its answer side and what closes it. It
/// also lets one answer through per card: a second tap that arrives before the card moved on is dropped.
class QuizCardLogic
{
public:
    QuizCardLogic() = default;
    explicit QuizCardLogic(QuizSolveItem item);

    const QuizSolveItem &item() const { return m_item; }
    bool selfGraded() const { return m_selfGraded; }

    /// The options in order ("O" and "X" for an O/X question), as they show with the answer side open or closed
    /// and `selected` the answer chosen (an option's index in decimal).
    QList<QuizOptionRow> options(bool expanded, const std::optional<QString> &selected) const;
    /// Correct exactly when the option is the question's right one.
    bool isRight(int index) const;
    /// The answer, trimmed; none when it is missing or blank.
    std::optional<QString> answerText() const;
    QuizAnswerBox answerBox(bool expanded) const;
    bool showsExplanation(bool expanded) const;
    /// "노트에서 보기": the question names the part of the notes it was made from.
    bool showsNoteLink(bool expanded) const;
    QuizCardFoot foot(bool expanded) const;

    /// True for the card's first answer only.
    bool takeSubmission();

private:
    QuizSolveItem m_item;
    bool m_selfGraded = false;
    bool m_submitted = false;
};

} // namespace tavoni

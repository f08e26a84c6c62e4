#pragma once

#include "app/views/quiz/quiz_card_logic.h"
#include "app/views/quiz/quiz_solver_model.h"
#include "app/widgets/value_list_model.h"
#include "platform/state/subscription.h"

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QQuickItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace tavoni {

class LectureNotesNotifier;

/// The options of a question card, each under the role `option`.
class QuizOptionListModel : public ValueListModel<QuizOptionRow>
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by a question card's model")

public:
    explicit QuizOptionListModel(QObject *parent = nullptr)
        : ValueListModel(QByteArrayLiteral("option"), parent)
    {
    }

    void apply(QList<QuizOptionRow> rows)
    {
        setRows(std::move(rows), [](const QuizOptionRow &a, const QuizOptionRow &b) { return a.index == b.index; });
    }
};

/// One question card: the question the solver showed when the card was made (a card is made for each question
/// and each visit), its answer side as the solver reads it, and the answers it takes, one per card. Answers are
/// recorded without waiting: the quiz state never fails towards the screen.
class QuizCardModel : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(tavoni::QuizSolverModel *solver READ solver WRITE setSolver NOTIFY solverChanged)
    /// The card's item, for the note sheet.
    Q_PROPERTY(QQuickItem *view READ view WRITE setView NOTIFY viewItemChanged)
    Q_PROPERTY(QAbstractItemModel *options READ options CONSTANT)
    Q_PROPERTY(QString question READ question NOTIFY questionChanged)
    Q_PROPERTY(QString answerText READ answerText NOTIFY questionChanged)
    Q_PROPERTY(QString explanation READ explanation NOTIFY questionChanged)
    /// O and X stand side by side; other options one under the other.
    Q_PROPERTY(bool sideBySide READ sideBySide NOTIFY questionChanged)
    /// A `QuizAnswerBox`, read as int.
    Q_PROPERTY(int answerBox READ answerBox NOTIFY cardChanged)
    Q_PROPERTY(bool showsExplanation READ showsExplanation NOTIFY cardChanged)
    Q_PROPERTY(bool showsNoteLink READ showsNoteLink NOTIFY cardChanged)
    /// A `QuizCardFoot`, read as int.
    Q_PROPERTY(int foot READ foot NOTIFY cardChanged)

public:
    explicit QuizCardModel(QObject *parent = nullptr);
    ~QuizCardModel() override;

    QuizSolverModel *solver() const { return m_solver; }
    void setSolver(QuizSolverModel *solver);
    QQuickItem *view() const { return m_view; }
    void setView(QQuickItem *view);
    QAbstractItemModel *options() { return &m_options; }
    QString question() const { return m_logic.item().question.question; }
    QString answerText() const { return m_logic.answerText().value_or(QString()); }
    QString explanation() const { return m_logic.item().question.explanation.trimmed(); }
    bool sideBySide() const { return m_logic.item().question.type == u"ox"; }
    int answerBox() const { return int(m_logic.answerBox(m_expanded)); }
    bool showsExplanation() const { return m_logic.showsExplanation(m_expanded); }
    bool showsNoteLink() const { return m_logic.showsNoteLink(m_expanded); }
    int foot() const { return int(m_logic.foot(m_expanded)); }
    const QuizOptionListModel &optionRows() const { return m_options; }

    void classBegin() override { }
    void componentComplete() override;

    /// A tap on an option; it counts only while the answer side is closed.
    Q_INVOKABLE void tapOption(int index);
    /// "알았다" (true) or "몰랐다" (false).
    Q_INVOKABLE void grade(bool knew);
    /// "정답 확인".
    Q_INVOKABLE void reveal();
    /// "노트에서 보기": the part of the notes the question was made from, in a sheet, or the notes themselves when
    /// that part cannot be found.
    Q_INVOKABLE void openNotes();

Q_SIGNALS:
    void solverChanged();
    void viewItemChanged();
    void questionChanged();
    void cardChanged();

private:
    void follow();
    void submit(const QString &answer, bool correct);

    QPointer<QuizSolverModel> m_solver;
    QMetaObject::Connection m_solverConnection;
    QPointer<QQuickItem> m_view;
    QString m_lectureId;
    QuizCardLogic m_logic;
    bool m_expanded = false;
    std::optional<QString> m_selected;
    QuizOptionListModel m_options;
    state::Listener<LectureNotesNotifier> m_notes;
    bool m_complete = false;
};

} // namespace tavoni

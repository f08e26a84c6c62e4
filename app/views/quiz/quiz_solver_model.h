#pragma once

#include "app/models/quiz/quiz_solve_item.h"
#include "platform/state/item_follow.h"

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace tavoni {

namespace state {
class Container;
}

class QuizAnswerUiNotifier;
class QuizNotifier;

/// What a lecture's solver shows, all of it read from the quiz state and the lecture's answer side: the question
/// at the lecture's place in its queue (a stale place is clamped into the queue), the header's title and counter,
/// and the navigation bar. It keeps no state of its own. The run is found when QML completes it.
class QuizSolverModel : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(QString lectureId READ lectureId WRITE setLectureId NOTIFY lectureIdChanged)
    /// Changes only when the question shown does: a card is made anew for each.
    Q_PROPERTY(QString itemKey READ itemKey NOTIFY itemChanged)
    Q_PROPERTY(bool hasItem READ hasItem NOTIFY itemChanged)
    Q_PROPERTY(int position READ position NOTIFY solverChanged)
    Q_PROPERTY(int total READ total NOTIFY solverChanged)
    Q_PROPERTY(bool isLast READ isLast NOTIFY solverChanged)
    Q_PROPERTY(QString title READ title NOTIFY solverChanged)
    /// The part of the queue reached, counting the question shown: 0..1.
    Q_PROPERTY(double progress READ progress NOTIFY solverChanged)
    Q_PROPERTY(bool expanded READ expanded NOTIFY solverChanged)
    Q_PROPERTY(bool hasPrevious READ hasPrevious NOTIFY solverChanged)
    Q_PROPERTY(bool showNext READ showNext NOTIFY solverChanged)
    Q_PROPERTY(bool showsBar READ showsBar NOTIFY solverChanged)

public:
    explicit QuizSolverModel(QObject *parent = nullptr);
    ~QuizSolverModel() override;

    QString lectureId() const { return m_lectureId; }
    void setLectureId(const QString &lectureId);

    const std::optional<QuizSolveItem> &item() const { return m_view.item; }
    QString itemKey() const { return m_view.item ? m_view.item->itemKey() : QString(); }
    bool hasItem() const { return m_view.item.has_value(); }
    /// 0-based.
    int position() const { return m_view.position; }
    int total() const { return m_view.total; }
    bool isLast() const { return m_view.item && m_view.position + 1 == m_view.total; }
    QString title() const { return m_view.title; }
    double progress() const { return m_view.total ? double(m_view.position + 1) / m_view.total : 0; }
    bool expanded() const { return m_view.expanded; }
    std::optional<QString> selected() const { return m_view.selected; }
    bool selfGraded() const { return m_view.selfGraded; }
    bool hasPrevious() const { return m_view.item && m_view.position > 0; }
    /// A question the user grades moves on by its grade once its answer side is open; any other can be skipped.
    bool showNext() const { return m_view.item && !(m_view.selfGraded && m_view.expanded); }
    bool showsBar() const { return showNext() || hasPrevious(); }
    state::Container *run() const { return m_run; }

    void classBegin() override { }
    void componentComplete() override;

    /// "다음 문제" and "퀴즈 종료".
    Q_INVOKABLE void next();
    /// "이전 문제".
    Q_INVOKABLE void previous();
    /// The header's close button: ends the queue and returns to the collection.
    Q_INVOKABLE void close();
    /// "문제 모음으로" of a solver with nothing to solve.
    Q_INVOKABLE void backToList();

    /// The card of the question shown took `answer`: a grade moves on, an option opens the answer side with it.
    void answered(const QString &itemKey, const QString &answer);
    /// The card of the question shown opens its answer side.
    void reveal(const QString &itemKey);

Q_SIGNALS:
    void lectureIdChanged();
    void itemChanged();
    void solverChanged();

private:
    /// Everything shown, compared whole so that a change elsewhere in the quiz state tells nobody.
    struct View
    {
        std::optional<QuizSolveItem> item;
        int position = 0;
        int total = 0;
        QString title;
        bool selfGraded = false;
        bool expanded = false;
        std::optional<QString> selected;

        friend bool operator==(const View &, const View &) = default;
    };

    void refresh();
    void advance();
    void toList();

    QString m_lectureId;
    QPointer<state::Container> m_run;
    state::ItemFollow<QuizNotifier> m_quiz;
    state::ItemFollow<QuizAnswerUiNotifier> m_answers;
    View m_view;
};

} // namespace tavoni

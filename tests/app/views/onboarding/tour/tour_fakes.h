/*
 * Gives tests a quiz side for the tour that is a plain struct. FakeTourQuiz::parts() hands out
 * callbacks that read and write the struct's own fields, so a test fills items beforehand and
 * reads queue, queueTitle, ends and views afterwards; tourQuizItem makes such items.
 */
#pragma once

#include "app/views/onboarding/tour/intro_tour_controller.h"
#include "app/views/onboarding/tour/tour_question.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace tavoni::test {

inline QuizSolveItem tourQuizItem(const QString &type, const QString &question, qint64 index)
{
    QuizSolveItem item;
    item.sessionKey = QStringLiteral("set-1");
    item.index = index;
    item.question.type = type;
    item.question.question = question;
    return item;
}

/// The sample lecture's quiz state and quiz view as the tour sees them.
struct FakeTourQuiz
{
    QList<QuizSolveItem> items;
    QList<QuizSolveItem> queue;
    QString queueTitle;
    int ends = 0;
    std::vector<QuizViewState> views;

    // Each callback holds `this`, so the struct must stay alive and at the same address for as
    // long as the returned parts are used.
    TourQuizParts parts()
    {
        return { .currentQueue = [this] { return queue; },
            .aiSetItems = [this] { return items; },
            .startQueue =
                [this](const QList<QuizSolveItem> &started, const QString &title) {
                    queue = started;
                    queueTitle = title;
                },
            .endSession =
                [this] {
                    ++ends;
                    queue.clear();
                },
            .setQuizView = [this](QuizViewState view) { views.push_back(view); } };
    }
};

} // namespace tavoni::test

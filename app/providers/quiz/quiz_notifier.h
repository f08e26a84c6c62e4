#pragma once

#include "app/core/provider_cycle.h"
#include "app/models/notes/study_check_parse.h"
#include "app/models/quiz/quiz_solve_item.h"
#include "app/providers/quiz/quiz_answers.h"
#include "app/providers/quiz/quiz_cycle_state.h"
#include "app/providers/quiz/quiz_follows.h"
#include "app/providers/quiz/quiz_generation.h"
#include "app/providers/quiz/quiz_state.h"

#include <qcoro/qcorotask.h>

#include <QHash>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace tavoni {

class ApiService;
class IntroTourCounters;
class ListParseLedger;
class OfflineEditQueueServices;
class QuizPresence;
class QuizRepository;
class TelemetryServices;

/// The one place the quiz screens read quiz data and the one entry of every quiz action: following a lecture's
/// quiz data while a pane shows it, loading it, asking the backend for a new set, building and moving through
/// solving queues, and recording answers. The work is split by concern into its flows (`QuizFollows`,
/// `QuizGeneration`, `QuizAnswers`); the notifier holds the state, the build and what the screens follow.
///
/// A rebuild (sign-out, wipe) starts an empty state and subscribes again what screens still follow; every
/// asynchronous step takes a token of the build when it starts and changes nothing once the build or the account
/// changed. UI thread only.
class QuizNotifier : public QObject
{
    Q_OBJECT
    Q_PROPERTY(tavoni::QuizState state READ state NOTIFY stateChanged)

public:
    /// What the quiz state works on and tells; each must outlive the notifier.
    struct Neighbours
    {
        QuizRepository &repository;
        ApiService &api;
        TelemetryServices &telemetry;
        IntroTourCounters &tour;
        /// The offline edit queue, whose clear generation an answer takes before it is recorded.
        OfflineEditQueueServices &queue;
        ListParseLedger &ledger;
        QuizPresence &presence;
    };

    explicit QuizNotifier(Neighbours neighbours);
    ~QuizNotifier() override;

    const QuizState &state() const { return m_state; }

    /// Ends this build and starts the next: empty state, what screens follow subscribed again.
    void rebuild();

    /// Starts following the lecture's quiz data; returns the function that ends this one following (calling it
    /// again does nothing). The last one to end stops the lecture's streams; the published state keeps its data.
    std::function<void()> follow(const QString &lectureId);
    /// Refreshes the lecture from the server and publishes it; a second call while one runs joins it.
    QCoro::Task<void> loadSessions(QString lectureId);
    /// Asks the backend for a new set, shown as being generated until it is stored; failures end up in the state.
    QCoro::Task<void> createSession(qint64 count, QString lectureId, QString quizType);

    /// Solve items of the lecture's ready sets, in state order.
    QList<QuizSolveItem> aiSetItems(const QString &lectureId) const;
    /// Solve items of the self-check questions of the lecture's notes, with the attempts published for them.
    QList<QuizSolveItem> selfCheckItems(const QString &lectureId, const QList<StudyCheckPair> &questions) const;
    /// Makes `items` the lecture's queue, at its start.
    void startQueue(
        const QString &lectureId, const QList<QuizSolveItem> &items, const QString &title, QuizQueueKind kind);
    void nextQuestion(const QString &lectureId);
    void previousQuestion(const QString &lectureId);
    /// Removes the lecture's queue, its title and the place in it.
    void endSession(const QString &lectureId);
    /// Records an answer; never fails. One the device could not store is told through `answerNotSaved`.
    QCoro::Task<void> submitSolveResult(bool correct, QuizSolveItem item, QString lectureId, QString userAnswer);

    void clearError();
    void clearCapNotice();

Q_SIGNALS:
    void stateChanged();
    /// Once per answer of the lecture that could not be stored on this device; it was still sent or queued.
    void answerNotSaved(const QString &lectureId);

private:
    friend class QuizFollows;
    friend class QuizGeneration;
    friend class QuizAnswers;
    using CycleStatePtr = std::shared_ptr<QuizCycleState>;

    void build();
    void dispose();
    bool isCurrent(const CycleStatePtr &st) const { return m_st == st; }
    /// Publishes `next`; nothing once the build ended.
    void update(QuizState next);

    QuizRepository &m_repository;
    ApiService &m_api;
    TelemetryServices &m_telemetry;
    IntroTourCounters &m_tour;
    OfflineEditQueueServices &m_queue;
    ListParseLedger &m_ledger;
    QuizPresence &m_presence;

    ProviderCycle m_cycle;
    bool m_isOpen = false;
    CycleStatePtr m_st;
    /// Kept across builds: how many screens follow each lecture.
    QHash<QString, int> m_followers;
    QuizState m_state;

    QuizFollows m_follows { *this };
    QuizGeneration m_generation { *this };
    QuizAnswers m_answers { *this };
};

} // namespace tavoni

#pragma once

#include "app/core/list_parse_ledger.h"
#include "app/models/quiz/quiz_queued_edits.h"
#include "app/models/quiz/quiz_session.h"
#include "app/models/quiz/self_check_attempt.h"
#include "app/models/quiz/wrong_answer.h"
#include "app/services/quiz/quiz_lecture_watch.h"
#include "app/services/session/keyed_refresh_guard.h"

#include <QJsonArray>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace tavoni {

/// How a server set list is laid over the stored sets.
struct QuizSetListRules
{
    /// Stored sets the list does not name are deleted.
    bool allowDelete = true;
    /// Sets without a server id stay even so: no server list can name them.
    bool keepDeviceSets = false;
    /// Answers still queued, by set id and item number: each is laid over its listed question.
    QHash<QString, QMap<qint64, QueuedQuizAnswer>> queuedAnswers;
};

/// The device copy of every lecture's quiz data: the sets with their questions, the wrong-answer notes and the
/// self-check attempts. The only reader and writer of the three quiz collections besides the sign-out wipe. It lays
/// the server's lists over the local rows without losing answers given on this device that the server has not
/// seen yet, applies one answer to its set and note in one transaction, and follows a lecture's rows.
///
/// Every write is one write transaction that first asks `PurgedLectures::allowsWrite` with the caller's
/// still-valid check (the writes that take one), so a purged lecture or a stale answer changes nothing. Changes of
/// a lecture's sets and notes made here reset the lecture in the local-write guard, which the server lists fetched
/// before them are checked against. While the database is closed, writes do nothing and reads answer nothing.
/// Holds no state of its own. UI thread only.
class QuizCopy
{
public:
    using StillValid = std::function<bool()>;

    /// `localWrites` and `ledger` must outlive the copy.
    QuizCopy(KeyedRefreshGuard &localWrites, ListParseLedger &ledger);

    /// Replaces the lecture's sets by `sets`: a listed set takes the place of the stored one of the same key.
    void replaceSessionsFromServer(const QString &lectureId, const QList<QuizSession> &sets,
        const StillValid &stillValid, const QuizSetListRules &rules = {});
    /// Replaces the lecture's notes by the server's "wrong_notes" list, read item by item (`wrongAnswers`). Notes
    /// whose deletion is queued are not brought back, notes whose creation is queued stay, and a list
    /// with an unreadable item (also one whose "question_json" is no readable question) deletes nothing.
    void replaceWrongAnswersFromServer(const QString &lectureId, const QJsonArray &wrongNotes,
        const StillValid &stillValid, const QuizQueuedEdits &queued);
    /// Replaces the lecture's self-check attempts by `attempts`. Keys with a queued edit (`queuedKeys`) and keys
    /// answered on this device since `refreshStart` keep the local answer; a queued answer without a row is
    /// written back from `queuedAttempts`.
    void replaceSelfCheckAttemptsFromServer(const QString &lectureId, const QList<SelfCheckAttempt> &attempts,
        time::Instant refreshStart, const QSet<QString> &queuedKeys,
        const QMap<QString, SelfCheckAttempt> &queuedAttempts, bool allowDelete, const StillValid &stillValid);

    /// Stores an answer: `updated` (the question with the new attempt) at `position` of the set keyed `setKey`, and
    /// the note keyed (`setKey`, `questionIndex`) written with `shown` for a wrong answer or deleted for a right
    /// one. True when a right answer removed a note.
    bool applySolveResult(bool correct, const QString &lectureId, qint64 position, const QuizQuestion &updated,
        const QString &setKey, const StillValid &stillValid, const QString &userAnswer, qint64 questionIndex,
        const QuizQuestion &shown);
    /// Stores a set made on this device; nothing when its server id already stands under another local id.
    void saveSession(const QuizSession &set, const StillValid &stillValid);
    /// Stores the user's self-check answer as answered now, keeping the server's time of the attempt it replaces.
    void putSelfCheckAttempt(
        const QString &checkKey, bool correct, const QString &lectureId, const std::optional<QString> &userAnswer);
    /// Deletes the lecture's sets, notes and attempts; answers every set id they named (local, server, notes').
    QSet<QString> purgeLecture(const QString &lectureId);

    /// The lecture's values in reading order; rows that no longer convert are left out and counted.
    QList<QuizSession> getSessions(const QString &lectureId) const;
    QList<WrongAnswer> getWrongAnswers(const QString &lectureId) const;
    QList<SelfCheckAttempt> getSelfCheckAttempts(const QString &lectureId) const;

    /// Tells `onValue` the lecture's list now and after each change of it (see QuizLectureWatch); the watch is a
    /// child of `context`.
    QuizLectureWatch *watchSessions(const QString &lectureId, QObject *context,
        std::function<void(const QList<QuizSession> &)> onValue, QuizLectureWatch::OnError onError = {}) const;
    QuizLectureWatch *watchWrongAnswers(const QString &lectureId, QObject *context,
        std::function<void(const QList<WrongAnswer> &)> onValue, QuizLectureWatch::OnError onError = {}) const;
    QuizLectureWatch *watchSelfCheckAttempts(const QString &lectureId, QObject *context,
        std::function<void(const QList<SelfCheckAttempt> &)> onValue, QuizLectureWatch::OnError onError = {}) const;

    /// Those of the lectures that have notes; an empty list reads nothing.
    QSet<QString> lectureIdsWithWrongAnswers(const QStringList &lectureIds) const;

    /// A ticket of the local-write guard, taken before a server list is fetched.
    RefreshTicket captureAllRefresh() const { return m_localWrites.captureAll(); }
    /// No set or note of the lecture was changed here since `ticket`, and the account is the ticket's.
    bool unchangedSince(const QString &lectureId, const RefreshTicket &ticket) const
    {
        return m_localWrites.isUnchangedSince(lectureId, ticket);
    }

private:
    KeyedRefreshGuard &m_localWrites;
    ListParseLedger &m_ledger;
};

} // namespace tavoni

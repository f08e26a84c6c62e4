#pragma once

#include "app/core/list_parse.h"
#include "app/models/quiz/quiz_session.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

namespace tavoni {

/// Reads the "sessions" list of a lecture's server quiz list entry by entry under `quizSessions` (scope: the
/// lecture), the items of each under the nested `quizSessionItems`: a bad entry is dropped and counted, a bad item
/// is dropped from its set only. Titles are numbered per type in list order, an entry dropped later still taking
/// its number. A missing or unreadable "created_at" is `now`.
ParsedList<QuizSession> parseServerQuizSessions(
    ListParseLedger &ledger, const QString &lectureId, const QJsonArray &sessions, time::Instant now);

/// Reads the sample lecture's quiz asset in the same shape, as a whole: a malformed entry or item throws. An entry
/// without "id" becomes "sample_quiz_" and its type; the sets have no server id, no right-answer count, and a
/// missing "created_at" is 19 February 2026, 00:00 local time.
QList<QuizSession> parseSampleQuizSessions(const QString &lectureId, const QList<QJsonObject> &entries);

} // namespace tavoni

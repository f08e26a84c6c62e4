#pragma once

#include "platform/ids/random_source.h"
#include "platform/time/instant.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace tavoni {

/// A write request held as data, so it can be sent at once or kept in the offline edit queue and replayed later.
struct ApiEditRequest
{
    /// "POST", "PUT" or "DELETE".
    QString method;
    /// The request path, beginning with "/api/v1/"; every id in it is one percent-encoded segment.
    QString path;
    /// The JSON body; an empty object means no body.
    QJsonObject body;

    friend bool operator==(const ApiEditRequest &, const ApiEditRequest &) = default;
};

/// The lecture, quiz set and question a wrong-note deletion path names.
struct WrongNoteDeleteTarget
{
    QString lectureId;
    qint64 questionIndex = 0;
    QString quizSessionId;

    friend bool operator==(const WrongNoteDeleteTarget &, const WrongNoteDeleteTarget &) = default;
};

// Builders of the small writes of the study tools. Ids go into the path as single segments; an empty id, "." or
// ".." is refused with std::invalid_argument.

ApiEditRequest wrongNoteCreateRequest(
    QString lectureId, qint64 questionIndex, QJsonObject question, QString quizSessionId, QString userAnswer);
ApiEditRequest wrongNoteDeleteRequest(QString lectureId, qint64 questionIndex, QString quizSessionId);
ApiEditRequest quizAttemptRequest(bool isCorrect, qint64 itemNo, QString quizSessionId, QString userAnswer);
ApiEditRequest selfCheckAttemptRequest(QString checkKey, bool isCorrect, QString lectureId, QString userAnswer);
/// Without a base time the save is a first save; `firstSaveId` lets the server tell a replayed first save apart.
ApiEditRequest studyCheckPutRequest(QString lectureId, QList<qint64> checkedIndices,
    std::optional<time::Instant> baseUpdatedAt, std::optional<QString> firstSaveId);

QString wrongNoteDeletePath(const QString &lectureId, qint64 questionIndex, const QString &quizSessionId);
QString quizAttemptPath(const QString &quizSessionId);
QString studyCheckPath(const QString &lectureId);

/// The offline queue keeps only the newest study-check save of a lecture under this key.
QString studyCheckQueueMergeKey(const QString &lectureId);
/// A random version-4 UUID naming one first save of a study check.
QString newStudyCheckFirstSaveId(ids::RandomSource &random = ids::secureRandom());

// Readers of the paths above: the whole path must match, a trailing "/" or an extra segment gives none. The ids
// come back percent-decoded, as the builders took them.

std::optional<QString> lectureIdOfStudyCheckPath(const QString &path);
std::optional<QString> lectureIdOfSelfCheckAttemptPath(const QString &path);
std::optional<WrongNoteDeleteTarget> parseWrongNoteDeletePath(const QString &path);
std::optional<QString> quizSessionIdOfAttemptPath(const QString &path);

} // namespace tavoni

/*
 * Describes the study tools' writes as plain data and reads the ids back out of their paths.
 * Builders pass ids to a common path function that encodes each as one segment; readers match the
 * still encoded path against an anchored pattern and decode the captured ids, so an id survives
 * the round trip. A path and its reader must change together, since a reader that no longer
 * matches just returns none.
 */
#include "app/services/api/api_edit_request.h"

#include "platform/http/request.h"
#include "platform/ids/ids.h"
#include "platform/time/iso8601.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <QUrl>

namespace tavoni {

namespace {

// Encoding by segment keeps an id from adding a path level: "a/b" goes in as "a%2Fb".
QString apiPath(const QStringList &segments)
{
    return http::pathFromSegments(QStringList { QStringLiteral("api"), QStringLiteral("v1") } + segments);
}

// Meant for a capture, after matching. Decoding the whole path first would turn "a%2Fb" into two
// segments, and the patterns would no longer fit.
QString decoded(const QString &segment)
{
    return QUrl::fromPercentEncoding(segment.toUtf8());
}

/// The captures of `pattern` matched against the whole of `path`; empty when it does not match.
QStringList wholeMatch(const QRegularExpression &pattern, const QString &path)
{
    // match() itself accepts a hit anywhere in the text; it is the "^" and "\z" inside each
    // pattern that make it cover the whole path. In the result, index 0 is the full match and the
    // ids start at 1.
    const QRegularExpressionMatch match = pattern.match(path);
    if (!match.hasMatch())
        return {};
    return match.capturedTexts();
}

// Escaped because it is spliced into patterns as literal text. The readers build those patterns on
// their first call, so they must not be called from another file's static initializer, which may
// run before this string exists.
const QString lecturesPrefix = QRegularExpression::escape(QStringLiteral("/api/v1/lectures"));

// The patterns end in "\\z", not "$": "$" would also match before a final newline.

} // namespace

ApiEditRequest wrongNoteCreateRequest(
    QString lectureId, qint64 questionIndex, QJsonObject question, QString quizSessionId, QString userAnswer)
{
    // The ids travel in the body here, so unlike the deletion path this one names neither lecture
    // nor quiz set.
    return { QStringLiteral("POST"), apiPath({ QStringLiteral("wrong-notes") }),
        QJsonObject { { QStringLiteral("lecture_id"), lectureId }, { QStringLiteral("quiz_session_id"), quizSessionId },
            { QStringLiteral("question_index"), questionIndex }, { QStringLiteral("question_json"), question },
            { QStringLiteral("user_answer"), userAnswer } } };
}

ApiEditRequest wrongNoteDeleteRequest(QString lectureId, qint64 questionIndex, QString quizSessionId)
{
    // No body is needed: the path carries all three values, and parseWrongNoteDeletePath can read
    // them back.
    return { QStringLiteral("DELETE"), wrongNoteDeletePath(lectureId, questionIndex, quizSessionId), {} };
}

ApiEditRequest quizAttemptRequest(bool isCorrect, qint64 itemNo, QString quizSessionId, QString userAnswer)
{
    return { QStringLiteral("POST"), quizAttemptPath(quizSessionId),
        QJsonObject { { QStringLiteral("item_no"), itemNo }, { QStringLiteral("user_answer"), userAnswer },
            { QStringLiteral("is_correct"), isCorrect } } };
}

ApiEditRequest selfCheckAttemptRequest(QString checkKey, bool isCorrect, QString lectureId, QString userAnswer)
{
    return { QStringLiteral("PUT"),
        apiPath({ QStringLiteral("lectures"), lectureId, QStringLiteral("self-check"), QStringLiteral("attempts"),
            checkKey }),
        QJsonObject { { QStringLiteral("is_correct"), isCorrect }, { QStringLiteral("user_answer"), userAnswer } } };
}

ApiEditRequest studyCheckPutRequest(QString lectureId, QList<qint64> checkedIndices,
    std::optional<time::Instant> baseUpdatedAt, std::optional<QString> firstSaveId)
{
    QJsonArray indices;
    for (qint64 index : checkedIndices)
        indices.append(index);
    // With nothing checked the list is sent empty, so the body is still an object with one key and
    // is not mistaken for "no body". The two optional keys below are left out when absent, not
    // sent as null.
    QJsonObject body { { QStringLiteral("checked_indices"), indices } };
    if (baseUpdatedAt)
        body.insert(QStringLiteral("base_updated_at"), time::formatIso(*baseUpdatedAt));
    if (firstSaveId)
        body.insert(QStringLiteral("first_save_id"), *firstSaveId);
    return { QStringLiteral("PUT"), studyCheckPath(lectureId), body };
}

QString wrongNoteDeletePath(const QString &lectureId, qint64 questionIndex, const QString &quizSessionId)
{
    // The session comes before the index in the path, though not in the parameters: lecture "L1",
    // question 2 and session "q7" give "/api/v1/lectures/L1/wrong-notes/q7/2".
    return apiPath({ QStringLiteral("lectures"), lectureId, QStringLiteral("wrong-notes"), quizSessionId,
        QString::number(questionIndex) });
}

QString quizAttemptPath(const QString &quizSessionId)
{
    return apiPath({ QStringLiteral("quizzes"), quizSessionId, QStringLiteral("attempts") });
}

QString studyCheckPath(const QString &lectureId)
{
    return apiPath({ QStringLiteral("lectures"), lectureId, QStringLiteral("study-check") });
}

QString studyCheckQueueMergeKey(const QString &lectureId)
{
    return QStringLiteral("study-check:") + lectureId;
}

QString newStudyCheckFirstSaveId(ids::RandomSource &random)
{
    return ids::newUuidV4(random);
}

std::optional<QString> lectureIdOfStudyCheckPath(const QString &path)
{
    // "[^/]+" takes one non-empty segment, so "/api/v1/lectures/a%2Fb/study-check" matches and
    // yields "a/b", while a plain "a/b" in that place gives none.
    static const QRegularExpression pattern(
        QStringLiteral("^") + lecturesPrefix + QStringLiteral("/([^/]+)/study-check\\z"));
    const QStringList captures = wholeMatch(pattern, path);
    if (captures.isEmpty())
        return std::nullopt;
    return decoded(captures.at(1));
}

std::optional<QString> lectureIdOfSelfCheckAttemptPath(const QString &path)
{
    // The check key has to be present as the last segment but is not captured; callers get the
    // lecture alone.
    static const QRegularExpression pattern(
        QStringLiteral("^") + lecturesPrefix + QStringLiteral("/([^/]+)/self-check/attempts/[^/]+\\z"));
    const QStringList captures = wholeMatch(pattern, path);
    if (captures.isEmpty())
        return std::nullopt;
    return decoded(captures.at(1));
}

std::optional<WrongNoteDeleteTarget> parseWrongNoteDeletePath(const QString &path)
{
    // The index group takes plain digits, so "-1" or "2a" in that place gives none. It sets no
    // limit on their number, which is why the conversion below is checked as well.
    static const QRegularExpression pattern(
        QStringLiteral("^") + lecturesPrefix + QStringLiteral("/([^/]+)/wrong-notes/([^/]+)/([0-9]+)\\z"));
    const QStringList captures = wholeMatch(pattern, path);
    if (captures.isEmpty())
        return std::nullopt;
    bool ok = false;
    const qint64 index = captures.at(3).toLongLong(&ok);
    if (!ok)
        return std::nullopt; // more digits than an index can hold
    // Captures follow the path, fields follow the struct: group 3 is the index and group 2 the
    // session.
    return WrongNoteDeleteTarget { decoded(captures.at(1)), index, decoded(captures.at(2)) };
}

std::optional<QString> quizSessionIdOfAttemptPath(const QString &path)
{
    // This path holds no lecture id, so the session is all that can be recovered from it.
    static const QRegularExpression pattern(QStringLiteral("^/api/v1/quizzes/([^/]+)/attempts\\z"));
    const QStringList captures = wholeMatch(pattern, path);
    if (captures.isEmpty())
        return std::nullopt;
    return decoded(captures.at(1));
}

} // namespace tavoni

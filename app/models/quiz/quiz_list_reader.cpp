/*
 * Turns quiz set entries in the server's shape into QuizSession values, for a live server list and
 * for the sample lecture alike. Both parsers send each entry through entryOf and hand it their own
 * item reader, so the field rules are shared and only the handling of bad input differs. The
 * server path reads through parseItems and the ledger, which confines a failure to one entry or
 * item, while the sample path lets the first FormatError out. A counter per type, local to each
 * call, numbers the titles in list order.
 */
#include "app/models/quiz/quiz_list_reader.h"

#include "app/core/format_error.h"
#include "app/core/json_value.h"
#include "platform/time/iso8601.h"

#include <QDateTime>
#include <QHash>

namespace tavoni {

namespace {

/// An optional text member: its value, `fallback` when absent or null, FormatError for another type.
QString textOr(const QJsonObject &object, const char *key, const QString &fallback)
{
    // The literal key must be Latin-1, as it is also used in the error text. A member of the wrong
    // type is an error and does not take the fallback.
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isUndefined() || value.isNull())
        return fallback;
    if (!value.isString())
        throw FormatError(QLatin1String(key) + QStringLiteral("가 문자열이 아니다"));
    return value.toString();
}

/// The fields every entry shape shares; `readItems` reads the items list with the set's type.
template<typename ReadItems>
QuizSession entryOf(const QJsonValue &element, const QString &lectureId, QHash<QString, qint64> &counters,
    const std::optional<QString> &defaultId, time::Instant defaultCreatedAt, ReadItems readItems)
{
    // An entry without a "session" object is refused here, before the counter is touched, so it
    // takes no number in the titles.
    if (!element.isObject() || !element.toObject().value(QStringLiteral("session")).isObject())
        throw FormatError(QStringLiteral("퀴즈 세트 항목이 객체가 아니다"));
    const QJsonObject entry = element.toObject();
    const QJsonObject session = entry.value(QStringLiteral("session")).toObject();
    const QString type = textOr(session, "quiz_type", QStringLiteral("multiple"));
    // Numbered before anything else is read: a set dropped below still takes its place in the numbering.
    const qint64 number = ++counters[type];

    QuizSession set;
    const QJsonValue id = session.value(QStringLiteral("id"));
    // Only a missing or null id can be replaced, and only when the caller gives a prefix:
    // "sample_quiz_" with type "ox" makes "sample_quiz_ox". Two such entries of one type in a list
    // get the same id. An id of another type, such as a number, throws on both paths.
    if (id.isString())
        set.id = id.toString();
    else if (defaultId && (id.isUndefined() || id.isNull()))
        set.id = *defaultId + type;
    else
        throw FormatError(QStringLiteral("퀴즈 세트 id가 문자열이 아니다"));
    // Missing or null items pass this check and become an empty set below, since toArray gives an
    // empty array for them.
    const QJsonValue items = entry.value(QStringLiteral("items"));
    if (!items.isUndefined() && !items.isNull() && !items.isArray())
        throw FormatError(QStringLiteral("퀴즈 세트 items가 목록이 아니다"));
    set.lectureId = lectureId;
    set.quizType = type;
    set.title = quizSetTitle(type, number);
    set.difficulty = textOr(session, "difficulty", QStringLiteral("medium"));
    // A time that does not parse takes the default, but one that is no text at all throws in
    // textOr.
    set.createdAt = time::parseIso(textOr(session, "created_at", QString())).value_or(defaultCreatedAt);
    const QJsonValue correct = session.value(QStringLiteral("correct_count"));
    if (!correct.isUndefined() && !correct.isNull()) {
        if (!isJsonInteger(correct.toVariant()))
            throw FormatError(QStringLiteral("correct_count가 정수가 아니다"));
        set.correctCount = correct.toInteger();
    }
    set.status = QStringLiteral("ready");
    set.items = readItems(items.toArray(), type);
    return set;
}

} // namespace

ParsedList<QuizSession> parseServerQuizSessions(
    ListParseLedger &ledger, const QString &lectureId, const QJsonArray &sessions, time::Instant now)
{
    QHash<QString, qint64> counters;
    const auto readItems = [&ledger](const QJsonArray &items, const QString &type) {
        const auto readItem
            = [&type](const QVariant &item) { return quizQuestionFromServer(QJsonValue::fromVariant(item), type); };
        return parseItems(ledger, items.toVariantList(), readItem, ListParseSite::quizSessionItems).items;
    };
    const auto readEntry = [&](const QVariant &element) {
        // Without a default id, an entry lacking one throws here and is left to parseItems like
        // other malformed entries.
        QuizSession set = entryOf(QJsonValue::fromVariant(element), lectureId, counters, std::nullopt, now, readItems);
        // With the server id set, key() matches the set by it; the sample sets leave it empty and
        // are matched by their local id.
        set.serverSessionId = set.id;
        return set;
    };
    return parseItems(ledger, sessions.toVariantList(), readEntry, ListParseSite::quizSessions, lectureId);
}

QList<QuizSession> parseSampleQuizSessions(const QString &lectureId, const QList<QJsonObject> &entries)
{
    // Midnight in the device's own time zone, so the instant differs between zones while the local
    // date shown stays the same.
    const time::Instant sampleDay
        = time::Instant::fromMillis(QDateTime(QDate(2026, 2, 19), QTime(0, 0), Qt::LocalTime).toMSecsSinceEpoch());
    QHash<QString, qint64> counters;
    const auto readItems = [](const QJsonArray &items, const QString &type) {
        QList<QuizQuestion> questions;
        // Nothing catches a FormatError in this loop, so one bad item ends the whole sample read.
        for (const QJsonValue &item : items)
            questions.append(quizQuestionFromServer(item, type));
        return questions;
    };
    QList<QuizSession> sets;
    for (const QJsonObject &entry : entries) {
        QuizSession set
            = entryOf(QJsonValue(entry), lectureId, counters, QStringLiteral("sample_quiz_"), sampleDay, readItems);
        // entryOf has already read "correct_count", so a malformed one still throws although the
        // value is dropped here.
        set.correctCount.reset();
        sets.append(set);
    }
    return sets;
}

} // namespace tavoni

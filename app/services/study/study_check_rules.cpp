/*
 * Pure rules for merging a lecture's ticks between device and server, plus the parser that turns a
 * server reply into the value they compare. Indices are treated as a set, while the stamp alone
 * decides which side is newer.
 */
#include "app/services/study/study_check_rules.h"

#include "app/core/format_error.h"
#include "platform/time/iso8601.h"

#include <QJsonArray>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace tavoni {

std::optional<time::Instant> laterServerStamp(std::optional<time::Instant> first, std::optional<time::Instant> second)
{
    if (!first)
        return second;
    if (!second)
        return first;
    return *second > *first ? second : first;
}

bool serverSnapshotSupersedes(const std::optional<StudyCheckValue> &local, const StudyCheckValue &server)
{
    if (!local)
        return true;
    if (!server.updatedAt)
        return false;
    // Equal stamps keep the device's value, so reading the same server state twice replaces
    // nothing.
    return !local->updatedAt || *server.updatedAt > *local->updatedAt;
}

QList<qint64> applyPreloadToggles(const QList<qint64> &indices, const QMap<qint64, bool> &toggles)
{
    // The set removes repeats and makes unticking an absent index harmless. For example, 3, 1, 3
    // with 1 off and 2 on gives 2, 3.
    QSet<qint64> ticked(indices.begin(), indices.end());
    for (auto it = toggles.begin(); it != toggles.end(); ++it) {
        if (it.value())
            ticked.insert(it.key());
        else
            ticked.remove(it.key());
    }
    // A QSet has no defined order, so sorting is what makes the result repeatable.
    QList<qint64> sorted(ticked.begin(), ticked.end());
    std::sort(sorted.begin(), sorted.end());
    return sorted;
}

bool sameStudyCheckPayload(const std::optional<StudyCheckValue> &a, const std::optional<StudyCheckValue> &b)
{
    if (!a || !b)
        return !a && !b;
    const QSet<qint64> left(a->indices.begin(), a->indices.end());
    const QSet<qint64> right(b->indices.begin(), b->indices.end());
    return left == right && a->updatedAt == b->updatedAt;
}

// Indices keep the order and repeats of the reply. An absent or null stamp leaves the value
// undated, which cannot supersede a device value.
StudyCheckValue parseStudyCheckPayload(const QJsonObject &reply)
{
    StudyCheckValue value;
    const QJsonValue indices = reply.value(QStringLiteral("checked_indices"));
    if (!indices.isUndefined() && !indices.isNull()) {
        if (!indices.isArray())
            throw FormatError(QStringLiteral("checked_indices는 목록이어야 합니다"));
        for (const QJsonValue &item : indices.toArray()) {
            // Qt reads every JSON number as a double; an integral one is an integer.
            const double number = item.toDouble(std::nan(""));
            // The bound lies below 2^53, where doubles still hold every integer exactly, so the
            // cast loses nothing. 3.0 passes as 3, while 2.5 throws.
            if (!item.isDouble() || std::trunc(number) != number || std::abs(number) > 9.0e15)
                throw FormatError(QStringLiteral("checked_indices 항목이 정수가 아닙니다"));
            value.indices.append(qint64(number));
        }
    }
    const QJsonValue stamp = reply.value(QStringLiteral("updated_at"));
    if (!stamp.isUndefined() && !stamp.isNull()) {
        if (!stamp.isString())
            throw FormatError(QStringLiteral("updated_at은 문자열이어야 합니다"));
        value.updatedAt = time::parseIso(stamp.toString());
        if (!value.updatedAt)
            throw FormatError(QStringLiteral("updated_at 시각을 읽을 수 없습니다: ") + stamp.toString());
    }
    return value;
}

} // namespace tavoni

/*
 * Builds resolved entries from lecture cards and defines when two entries count as the same.
 * Equality and hash both read the lecture through shownFields, so a field added there takes part
 * in both, and equal entries keep equal hashes.
 */
#include "app/providers/detail_entry/detail_entry.h"

#include <tuple>

namespace tavoni {

namespace {

// The lecture fields a detail screen is rebuilt for; an absent lecture is absent in every one of them.
auto shownFields(const std::optional<Lecture> &lecture)
{
    using Text = std::optional<QString>;
    // Both returns must have the same tuple type because the return type is deduced, hence the
    // typed empty optionals.
    if (!lecture)
        return std::tuple(Text(), Text(), Text(), std::optional<time::Instant>(), std::optional<time::Instant>(),
            Text(), std::optional<qint64>());
    return std::tuple(Text(lecture->id), Text(lecture->title), Text(lecture->status), lecture->completedAt,
        lecture->chaptersUpdatedAt, lecture->processingAttemptId, lecture->pageCount);
}

template<class T> size_t hashOf(const std::optional<T> &value, size_t seed)
{
    return value ? qHashMulti(seed, true, *value) : qHash(false, seed);
}

// Preferred over the template for instants, which are hashed by their microsecond count.
size_t hashOf(const std::optional<time::Instant> &value, size_t seed)
{
    return value ? qHashMulti(seed, true, qint64(value->micros)) : qHash(false, seed);
}

} // namespace

DetailEntry DetailEntry::resolved(bool isBook, bool shouldRecordOpen, std::optional<Lecture> lecture)
{
    DetailEntry entry(DetailEntryKind::resolved);
    entry.m_isBook = isBook;
    entry.m_shouldRecordOpen = shouldRecordOpen;
    entry.m_lecture = std::move(lecture);
    return entry;
}

DetailEntry DetailEntry::resolvedFrom(const Lecture &lecture)
{
    // Status "archived" gives shouldRecordOpen false; any other status, even an empty one, gives
    // true.
    return resolved(lecture.isBook(), lecture.status != QLatin1String("archived"), lecture);
}

QVariant DetailEntry::lectureValue() const
{
    return m_lecture ? QVariant::fromValue(*m_lecture) : QVariant();
}

bool operator==(const DetailEntry &a, const DetailEntry &b)
{
    return a.m_kind == b.m_kind && a.m_isBook == b.m_isBook && a.m_shouldRecordOpen == b.m_shouldRecordOpen
        && shownFields(a.m_lecture) == shownFields(b.m_lecture);
}

size_t qHash(const DetailEntry &entry, size_t seed)
{
    size_t hash = qHashMulti(seed, int(entry.m_kind), entry.m_isBook, entry.m_shouldRecordOpen);
    // Each field's hash seeds the next, so the order of the fields matters.
    std::apply([&hash](const auto &...field) { ((hash = hashOf(field, hash)), ...); }, shownFields(entry.m_lecture));
    return hash;
}

} // namespace tavoni

#pragma once

#include "app/models/lecture.h"

#include <QHashFunctions>
#include <QMetaType>
#include <QObject>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace tavoni {

namespace detail_entry_kind {
Q_NAMESPACE
QML_NAMED_ELEMENT(DetailEntryKind)

/// What is known of the lecture a detail route names.
enum class DetailEntryKind {
    pending, // the first lecture list is loading, or the server is being asked
    resolved, // the lecture exists
    notFound, // deleted for good on this device, or the server does not know it
    failed, // the server could not be asked or its answer could not be read
};
Q_ENUM_NS(DetailEntryKind)

} // namespace detail_entry_kind

using detail_entry_kind::DetailEntryKind;

/// The answer to "what does /detail/<id> show". Two entries are equal when they would show the same screen: a
/// resolved entry compares its flags and only the lecture fields a screen is rebuilt for, so a lecture list that is
/// republished for a progress tick yields an equal entry and nobody rebuilds.
class DetailEntry
{
    Q_GADGET
    QML_VALUE_TYPE(detailEntry)
    Q_PROPERTY(tavoni::DetailEntryKind kind READ kind CONSTANT)
    /// The lecture was made from a PDF: the route shows the book screen.
    Q_PROPERTY(bool isBook READ isBook CONSTANT)
    /// Not in the trash: opening it counts as opened.
    Q_PROPERTY(bool shouldRecordOpen READ shouldRecordOpen CONSTANT)
    /// The lecture card the answer was built from; null for the sample lecture and for the other kinds.
    Q_PROPERTY(QVariant lecture READ lectureValue CONSTANT)

public:
    DetailEntry() = default;

    static DetailEntry pending() { return DetailEntry(DetailEntryKind::pending); }
    static DetailEntry notFound() { return DetailEntry(DetailEntryKind::notFound); }
    static DetailEntry failed() { return DetailEntry(DetailEntryKind::failed); }
    static DetailEntry resolved(bool isBook, bool shouldRecordOpen, std::optional<Lecture> lecture);
    /// Resolved from a lecture card: a book when it came from a PDF, recorded as opened unless it is in the trash.
    static DetailEntry resolvedFrom(const Lecture &lecture);

    DetailEntryKind kind() const { return m_kind; }
    bool isBook() const { return m_isBook; }
    bool shouldRecordOpen() const { return m_shouldRecordOpen; }
    const std::optional<Lecture> &lecture() const { return m_lecture; }
    QVariant lectureValue() const;

    friend bool operator==(const DetailEntry &a, const DetailEntry &b);
    friend size_t qHash(const DetailEntry &entry, size_t seed);

private:
    explicit DetailEntry(DetailEntryKind kind)
        : m_kind(kind)
    {
    }

    DetailEntryKind m_kind = DetailEntryKind::pending;
    bool m_isBook = false;
    bool m_shouldRecordOpen = false;
    std::optional<Lecture> m_lecture;
};

} // namespace tavoni

Q_DECLARE_METATYPE(tavoni::DetailEntry)

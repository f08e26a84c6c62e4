#pragma once

#include "app/models/lecture.h"
#include "app/providers/detail_entry/detail_entry.h"

#include <QMetaType>
#include <QObject>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace tavoni {

namespace book_entry_kind {
Q_NAMESPACE
QML_NAMED_ELEMENT(BookEntryKind)

/// How far opening a book by its lecture id got.
enum class BookEntryKind {
    loading, // nothing known yet
    present, // the lecture exists; `lecture` and `active` hold
    gone, // the lecture does not exist or was purged on this device
    unreachable, // the first lookup failed before anything was known
};
Q_ENUM_NS(BookEntryKind)

} // namespace book_entry_kind

using book_entry_kind::BookEntryKind;

/// What the book screen knows of its lecture. Once shown, a book stays shown with its last known lecture when a
/// later lookup fails; once gone, it stays gone until the signed-in user changes.
class BookEntryState
{
    Q_GADGET
    QML_VALUE_TYPE(bookEntryState)
    Q_PROPERTY(tavoni::BookEntryKind kind READ kind CONSTANT)
    /// Not in the trash.
    Q_PROPERTY(bool active READ active CONSTANT)
    /// The lecture card; null unless present.
    Q_PROPERTY(QVariant lecture READ lectureValue CONSTANT)

public:
    BookEntryState() = default;

    static BookEntryState loading() { return BookEntryState(BookEntryKind::loading); }
    static BookEntryState gone() { return BookEntryState(BookEntryKind::gone); }
    static BookEntryState unreachable() { return BookEntryState(BookEntryKind::unreachable); }
    static BookEntryState present(Lecture lecture, bool active);

    BookEntryKind kind() const { return m_kind; }
    bool isPresent() const { return m_kind == BookEntryKind::present; }
    bool active() const { return m_active; }
    const std::optional<Lecture> &lecture() const { return m_lecture; }
    QVariant lectureValue() const;

    bool operator==(const BookEntryState &other) const;

private:
    explicit BookEntryState(BookEntryKind kind)
        : m_kind(kind)
    {
    }

    BookEntryKind m_kind = BookEntryKind::loading;
    bool m_active = false;
    std::optional<Lecture> m_lecture;
};

/// The state after `entry` arrived while the book stood at `current`.
BookEntryState bookEntryTransition(const BookEntryState &current, const DetailEntry &entry);

} // namespace tavoni

Q_DECLARE_METATYPE(tavoni::BookEntryState)

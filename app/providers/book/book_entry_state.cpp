/*
 * Works out what is known of a book from its previous state and the newest detail entry. States
 * compare by value, so a caller can tell whether a step changed anything.
 */
#include "app/providers/book/book_entry_state.h"

namespace tavoni {

BookEntryState BookEntryState::present(Lecture lecture, bool active)
{
    BookEntryState state(BookEntryKind::present);
    state.m_lecture = std::move(lecture);
    state.m_active = active;
    return state;
}

QVariant BookEntryState::lectureValue() const
{
    return m_lecture ? QVariant::fromValue(*m_lecture) : QVariant();
}

bool BookEntryState::operator==(const BookEntryState &other) const
{
    return m_kind == other.m_kind && m_active == other.m_active && m_lecture == other.m_lecture;
}

BookEntryState bookEntryTransition(const BookEntryState &current, const DetailEntry &entry)
{
    // Tested before the switch, so an entry that resolves later cannot bring a gone book back.
    if (entry.kind() == DetailEntryKind::notFound || current.kind() == BookEntryKind::gone)
        return BookEntryState::gone();
    switch (entry.kind()) {
    case DetailEntryKind::resolved:
        // The sample lecture resolves without a card: nothing to show a book from.
        if (!entry.lecture())
            return current;
        return BookEntryState::present(*entry.lecture(), entry.shouldRecordOpen());
    case DetailEntryKind::failed:
        // A failure counts only from loading: present stays present, and an unreachable book can
        // still become present when a later entry resolves.
        return current.kind() == BookEntryKind::loading ? BookEntryState::unreachable() : current;
    case DetailEntryKind::pending:
    case DetailEntryKind::notFound:
        break;
    }
    return current;
}

} // namespace tavoni

/*
 * Follows a lecture's detail entry to tell whether its book exists, and derives the book's
 * revision and page count from that. A change of the detail entry passes through
 * bookEntryTransition into BookEntryNotifier's state, and the edition is noted with the image
 * addresses before stateChanged goes out. The revision and page count notifiers listen to that
 * signal and pass on only changes of their own value, which spares their listeners the rest. A
 * change of user bypasses the transition and puts the state back to loading.
 */
#include "app/providers/book/book_entry_provider.h"

#include "app/models/lecture_page_count.h"
#include "app/navigation/auth_state_source.h"
#include "app/providers/book/book_image_urls_provider.h"
#include "platform/async/guard.h"
#include "platform/state/container.h"

namespace tavoni {

namespace {
const QString bookEntryProviderTag = QStringLiteral("[BookEntry] ");
}

BookEntryNotifier::BookEntryNotifier(state::Ref ref, AuthStateSource *auth, QString lectureId)
    : m_ref(std::move(ref))
    , m_lectureId(std::move(lectureId))
{
    if (auth) {
        // The captured id moves along with the user, so each change is compared with the latest
        // one: from A to B resets the state, another change within B does nothing, and back to A
        // resets it again.
        connect(auth, &AuthStateSource::changed, this,
            async::guarded(bookEntryProviderTag, [this, userId = auth->current().userId](const AuthState &now) mutable {
                if (now.userId == userId)
                    return;
                userId = now.userId;
                // Another account may not see this book: nothing is known until its entry speaks again.
                publish(BookEntryState::loading());
            }));
    }
    listenToEntry();
    // Set without a signal, as nobody can be connected during construction; noteEdition() is
    // therefore called by hand below.
    if (DetailEntryNotifier *entry = m_entry.get())
        m_state = bookEntryTransition(BookEntryState::loading(), entry->entry());
    noteEdition();
}

void BookEntryNotifier::listenToEntry()
{
    state::Container *container = m_ref.container();
    if (!container)
        return;
    const auto connectEntry = [this] {
        disconnect(m_entryChanged);
        if (DetailEntryNotifier *entry = m_entry.get())
            m_entryChanged = connect(entry, &DetailEntryNotifier::entryChanged, this,
                async::guarded(bookEntryProviderTag, [this] { follow(m_entry->entry()); }));
    };
    // A replacement entry may already hold a different state without signalling it, so it is
    // followed at once after connecting.
    m_entry = container->listen(detailEntryProvider, m_lectureId, [this, connectEntry] {
        connectEntry();
        if (DetailEntryNotifier *entry = m_entry.get())
            follow(entry->entry());
    });
    // Must come after m_entry is assigned, since connectEntry reads it. The first entry is only
    // connected here; the constructor reads its state.
    connectEntry();
}

void BookEntryNotifier::follow(const DetailEntry &entry)
{
    const BookEntryState next = bookEntryTransition(m_state, entry);
    const bool changed = !(next == m_state);
    m_state = next;
    // Before the signal, so a listener that asks for image addresses finds the edition already
    // noted.
    noteEdition();
    if (changed)
        Q_EMIT stateChanged();
}

void BookEntryNotifier::noteEdition()
{
    // Only a present state carries a lecture, which is dereferenced below.
    if (!m_state.isPresent())
        return;
    state::Container *container = m_ref.container();
    if (!container || !m_ref.alive())
        return;
    // Looked up each time rather than kept, because a change of user replaces the registry.
    if (BookImageUrls *urls = container->read(bookImageUrlsProvider)->get())
        urls->noteEdition(m_lectureId, BookRevision::of(*m_state.lecture()).editionKey());
}

// Sets the state without bookEntryTransition, which would hold a gone book at gone; this is how a
// change of user gets out of it.
void BookEntryNotifier::publish(const BookEntryState &state)
{
    if (state == m_state)
        return;
    m_state = state;
    Q_EMIT stateChanged();
}

BookRevisionNotifier::BookRevisionNotifier(BookEntryNotifier &entry)
{
    const auto revisionOf = [](const BookEntryState &state) -> std::optional<BookRevision> {
        if (!state.isPresent())
            return std::nullopt;
        return BookRevision::of(*state.lecture());
    };
    m_revision = revisionOf(entry.state());
    // The slot uses the entry by reference; the connection ends with its sender, so the slot
    // cannot run once the entry is destroyed.
    connect(&entry, &BookEntryNotifier::stateChanged, this,
        async::guarded(bookEntryProviderTag, [this, &entry, revisionOf] {
            std::optional<BookRevision> next = revisionOf(entry.state());
            if (next == m_revision)
                return;
            m_revision = std::move(next);
            Q_EMIT revisionChanged();
        }));
}

BookPageCountNotifier::BookPageCountNotifier(BookEntryNotifier &entry)
{
    const auto countOf = [](const BookEntryState &state) {
        // A count that lecturePageCountInRange rejects becomes 0, just like a missing lecture. A
        // present book with a usable count that falls back to loading therefore signals a change
        // to 0.
        return state.isPresent() ? int(lecturePageCountInRange(state.lecture()->pageCount).value_or(0)) : 0;
    };
    m_pageCount = countOf(entry.state());
    connect(
        &entry, &BookEntryNotifier::stateChanged, this, async::guarded(bookEntryProviderTag, [this, &entry, countOf] {
            const int next = countOf(entry.state());
            if (next == m_pageCount)
                return;
            m_pageCount = next;
            Q_EMIT pageCountChanged();
        }));
}

const state::Family<BookEntryNotifier, QString> bookEntryProvider { QStringLiteral("bookEntry"),
    state::Lifetime::AutoDispose, [](state::Ref &ref, const QString &lectureId) {
        return new BookEntryNotifier(ref, ref.watch(rootAuthStateProvider)->get(), lectureId);
    } };

const state::Family<BookRevisionNotifier, QString> bookRevisionProvider { QStringLiteral("bookRevision"),
    state::Lifetime::AutoDispose, [](state::Ref &ref, const QString &lectureId) {
        // Built on the same entry instance as the page count for this id, so both derive from one
        // state.
        return new BookRevisionNotifier(*ref.watch(bookEntryProvider, lectureId));
    } };

const state::Family<BookPageCountNotifier, QString> bookPageCountProvider { QStringLiteral("bookPageCount"),
    state::Lifetime::AutoDispose, [](state::Ref &ref, const QString &lectureId) {
        return new BookPageCountNotifier(*ref.watch(bookEntryProvider, lectureId));
    } };

} // namespace tavoni

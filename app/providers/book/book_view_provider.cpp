/*
 * Works out what one book's screen shows and tells QML which part of it moved. One notifier
 * reduces the book's manifest and overview to a key points availability. The other combines that
 * with the remembered view and the visit through `bookScreenStateOf`, keeps the result, and emits
 * a signal only for the groups of properties that differ. Changes flow one way, from the loads and
 * the nav and visit notifiers into `update`; nothing here writes back to them.
 */
#include "app/providers/book/book_view_provider.h"

#include "platform/async/guard.h"
#include "platform/state/container.h"

namespace tavoni {

namespace {

const QString bookViewProviderTag = QStringLiteral("[BookView] ");

// An empty optional becomes an invalid QVariant, so having no jump stays distinct from a jump
// whose fields are all 0.
template<class T> QVariant variantOf(const std::optional<T> &value)
{
    return value ? QVariant::fromValue(*value) : QVariant();
}

// Both tab enums go through here, since one list model of ints serves the tab bar and the phone
// pills.
template<class E> QList<int> valuesOf(const QList<E> &list)
{
    QList<int> values;
    for (const E value : list)
        values.append(int(value));
    return values;
}

} // namespace

BookKeyPointsNotifier::BookKeyPointsNotifier(state::Ref ref, BookKeyPointsAvailability availability)
    : m_ref(std::move(ref))
    , m_availability(availability)
{
}

BookKeyPointsNotifier::BookKeyPointsNotifier(state::Ref ref, QString lectureId)
    : m_ref(std::move(ref))
    , m_lectureId(std::move(lectureId))
{
    // Listened to, not watched: a rebuilt manifest is followed, not this notifier rebuilt with it.
    if (state::Container *container = m_ref.container())
        m_manifest = container->listen(bookManifestProvider, m_lectureId, [this] { followManifest(); });
    // Runs after `m_manifest` is set because it reads it. Without a container the listener stays
    // empty and the availability stays unknown.
    followManifest();
}

// An equal value is dropped silently, so the many load signals that end in the same answer do not
// make the book's view recompute.
void BookKeyPointsNotifier::setAvailability(BookKeyPointsAvailability availability)
{
    if (availability == m_availability)
        return;
    m_availability = availability;
    Q_EMIT availabilityChanged();
}

void BookKeyPointsNotifier::followManifest()
{
    // Both connections belong to the previous manifest and must go before new ones are made, or
    // its signals would still reach `update`. On the first run they are empty, and disconnecting
    // them does nothing.
    disconnect(m_manifestChanged);
    disconnect(m_overviewChanged);
    // Dropping the overview listener makes `update` listen afresh and connect to the overview it
    // then gets.
    m_overview.reset();
    if (BookManifestLoad *manifest = m_manifest.get())
        m_manifestChanged
            = connect(manifest, &LoadState::changed, this, async::guarded(bookViewProviderTag, [this] { update(); }));
    update();
}

// Decides in steps: no manifest value yet, too few chapters, overview not settled, overview
// loaded. Each step that settles the answer returns, so the overview is listened to only for a
// book with enough chapters.
void BookKeyPointsNotifier::update()
{
    const BookManifestLoad *manifest = m_manifest.get();
    if (!manifest || !manifest->value()) {
        // A manifest that failed with no value hides the key points, unlike a failed overview,
        // which leaves them shown. A failure while a value is held does not get here.
        setAvailability(
            manifest && manifest->failed() ? BookKeyPointsAvailability::absent : BookKeyPointsAvailability::unknown);
        return;
    }
    if (!manifest->value()->hasManyChapters()) {
        setAvailability(BookKeyPointsAvailability::absent);
        return;
    }
    if (!m_overview) {
        state::Container *container = m_ref.container();
        if (!container)
            return;
        // The listener is kept in a member, so later calls reuse it instead of connecting again at
        // every change.
        m_overview = container->listen(bookOverviewProvider, m_lectureId);
        if (BookOverviewLoad *overview = m_overview.get())
            m_overviewChanged = connect(
                overview, &LoadState::changed, this, async::guarded(bookViewProviderTag, [this] { update(); }));
    }
    const BookOverviewLoad *overview = m_overview.get();
    // This must stay ahead of the dereference below, which counts on a load that is neither
    // running nor failed having a value.
    if (!overview || overview->loading() || overview->failed()) {
        setAvailability(BookKeyPointsAvailability::present);
        return;
    }
    // The load's value is itself optional: a load can finish without an overview, and that counts
    // as absent, as does an overview with no key point parts.
    const std::optional<BookOverview> &loaded = *overview->value();
    setAvailability(loaded && !loaded->keyPointParts().isEmpty() ? BookKeyPointsAvailability::present
                                                                 : BookKeyPointsAvailability::absent);
}

// The starting state is computed directly at the end rather than through `update`, so construction
// emits none of this class's signals. `m_view` is a copy of the nav entry, kept so that a signal
// that leaves the entry equal can be ignored.
BookViewNotifier::BookViewNotifier(
    QString bookId, BookNavNotifier &nav, BookVisitNotifier &visit, BookKeyPointsNotifier &keyPoints)
    : m_bookId(std::move(bookId))
    , m_nav(&nav)
    , m_visit(&visit)
    , m_keyPoints(&keyPoints)
    , m_view(nav.of(m_bookId))
{
    connect(
        &nav, &BookNavNotifier::viewChanged, this, async::guarded(bookViewProviderTag, [this](const QString &bookId) {
            // Only this book's entry counts.
            if (bookId != m_bookId || !m_nav)
                return;
            const BookViewState view = m_nav->of(m_bookId);
            if (view == m_view)
                return;
            m_view = view;
            update();
        }));
    connect(&visit, &BookVisitNotifier::stateChanged, this, async::guarded(bookViewProviderTag, [this] { update(); }));
    connect(&keyPoints, &BookKeyPointsNotifier::availabilityChanged, this,
        async::guarded(bookViewProviderTag, [this] { update(); }));
    // The state and both lists take the same availability, so a selected key points tab is also in
    // the list.
    m_state = bookScreenStateOf(m_view, visit.state(), keyPointsAvailable(keyPoints.availability()));
    m_readTabs.setValues(valuesOf(bookReadTabs(keyPointsAvailable(keyPoints.availability()))));
    m_phonePills.setValues(valuesOf(bookPhonePills(keyPointsAvailable(keyPoints.availability()))));
}

QVariant BookViewNotifier::returnToValue() const
{
    return variantOf(m_state.visit.returnTo);
}

QVariant BookViewNotifier::chapterJumpValue() const
{
    return variantOf(m_state.visit.chapterJump);
}

QVariant BookViewNotifier::pageJumpValue() const
{
    return variantOf(m_state.visit.pageJump);
}

void BookViewNotifier::update()
{
    // If either source has been destroyed, the last state stays as it was.
    if (!m_visit || !m_keyPoints)
        return;
    const bool available = keyPointsAvailable(m_keyPoints->availability());
    const BookScreenState next = bookScreenStateOf(m_view, m_visit->state(), available);
    // The whole new state is in place before the first signal, so a handler of one signal that
    // reads another property does not get an old value. The comparisons below use the copy taken
    // out here.
    const BookScreenState previous = std::exchange(m_state, next);
    m_readTabs.setValues(valuesOf(bookReadTabs(available)));
    m_phonePills.setValues(valuesOf(bookPhonePills(available)));
    // The resolved tab is compared, not the remembered one: when key points turn absent with their
    // tab selected, this fires for the move to glance though `m_view` is the same. The phone pill
    // needs no test of its own, as it derives from `readTab` and `onStudy`.
    if (previous.readTab != next.readTab || previous.onStudy != next.onStudy || previous.tocOpen != next.tocOpen)
        Q_EMIT viewChanged();
    if (previous.visit.returnTo != next.visit.returnTo)
        Q_EMIT returnToChanged();
    if (previous.visit.chapterJump != next.visit.chapterJump)
        Q_EMIT chapterJumpChanged();
    if (previous.visit.pageJump != next.visit.pageJump)
        Q_EMIT pageJumpChanged();
    if (previous.visit.openChapter != next.visit.openChapter || previous.visit.shownChapter != next.visit.shownChapter)
        Q_EMIT chaptersChanged();
}

// The one book id selects the nav entry, the visit and the key points, so all three inputs
// describe the same book.
const state::Family<BookViewNotifier, QString> bookViewProvider { QStringLiteral("bookView"),
    state::Lifetime::AutoDispose, [](state::Ref &ref, const QString &bookId) {
        return new BookViewNotifier(bookId, *ref.watch(bookNavProvider), *ref.watch(bookVisitProvider, bookId),
            *ref.watch(bookHasKeyPointsProvider, bookId));
    } };

const state::Family<BookKeyPointsNotifier, QString> bookHasKeyPointsProvider { QStringLiteral("bookHasKeyPoints"),
    state::Lifetime::AutoDispose,
    [](state::Ref &ref, const QString &lectureId) { return new BookKeyPointsNotifier(ref, lectureId); } };

} // namespace tavoni

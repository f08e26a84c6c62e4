/*
 * Answers what a detail route shows by trying its sources in order: the sample check and the
 * purged mark while the notifier is built, then the lecture list, then a server lookup. A list
 * change or a settled lookup runs the whole resolution again through update, and setEntry lets
 * only a differing entry reach the screen. Following or dropping the lookup is a side effect of
 * resolving, so resolve is not a plain getter.
 */
#include "app/providers/detail_entry/detail_entry_provider.h"

#include "app/providers/lecture_list_provider.h"
#include "app/services/library/sample_lecture_service.h"
#include "app/services/session/purged_lectures.h"
#include "platform/async/guard.h"
#include "platform/state/container.h"

#include <algorithm>

namespace tavoni {

namespace {
const QString detailEntryProviderTag = QStringLiteral("[DetailEntry] ");
}

// The list and the lecture id stay empty here, which makes retry do nothing for the sample
// lecture.
DetailEntryNotifier::DetailEntryNotifier(state::Ref ref)
    : m_ref(std::move(ref))
    , m_entry(DetailEntry::resolved(false, true, std::nullopt))
{
}

DetailEntryNotifier::DetailEntryNotifier(state::Ref ref, bool purged, LectureListNotifier &list, QString lectureId)
    : m_ref(std::move(ref))
    , m_list(&list)
    , m_lectureId(std::move(lectureId))
{
    if (purged) {
        // Marking a lecture disposes this instance, so a purged one stays not found for its whole life.
        m_entry = DetailEntry::notFound();
        // Leaving before the connect matters: a later list change would otherwise run resolve and
        // could replace the not-found entry.
        return;
    }
    m_entry = resolve();
    connect(
        &list, &LectureListNotifier::stateChanged, this, async::guarded(detailEntryProviderTag, [this] { update(); }));
}

void DetailEntryNotifier::retry()
{
    async::guard(detailEntryProviderTag, [&] {
        // Only the lookup is invalidated; the listener set up in followLookup then moves this
        // notifier on to the fresh one.
        if (state::Container *container = m_ref.container(); container && !m_lectureId.isEmpty())
            container->invalidate(detailTaskLookupProvider, m_lectureId);
    });
}

void DetailEntryNotifier::update()
{
    setEntry(resolve());
}

DetailEntry DetailEntryNotifier::resolve()
{
    // The value is searched before loading is looked at, so a card already held wins even during a
    // reload.
    if (m_list && m_list->hasValue()) {
        const QList<Lecture> &cards = m_list->lectures();
        const auto card = std::find_if(
            cards.cbegin(), cards.cend(), [this](const Lecture &lecture) { return lecture.id == m_lectureId; });
        if (card != cards.cend()) {
            dropLookup();
            return DetailEntry::resolvedFrom(*card);
        }
    }
    // The first list load may still bring the lecture: the server is not asked before it ends.
    if (!m_list || m_list->loading()) {
        dropLookup();
        return DetailEntry::pending();
    }
    // Reached once the list is not loading and has no such card, which includes a load that ended
    // without a value.
    followLookup();
    DetailTaskLookupNotifier *lookup = m_lookup.get();
    if (!lookup)
        return DetailEntry::failed();
    // Reading the entry directly also catches an answer that was there before settled was
    // connected.
    return lookup->entry().value_or(DetailEntry::pending());
}

void DetailEntryNotifier::followLookup()
{
    // Resolving runs on each list change; keeping the current subscription avoids a new one each
    // time.
    if (m_lookup)
        return;
    state::Container *container = m_ref.container();
    if (!container)
        return;
    m_lookup = container->listen(detailTaskLookupProvider, m_lectureId, [this] {
        // A retry or a new account made a fresh lookup.
        disconnect(m_lookupSettled);
        if (DetailTaskLookupNotifier *lookup = m_lookup.get())
            m_lookupSettled = connect(lookup, &DetailTaskLookupNotifier::settled, this,
                async::guarded(detailEntryProviderTag, [this] { update(); }));
        update();
    });
    // The lookup obtained just now is connected here; the callback above does the same for its
    // successors.
    if (DetailTaskLookupNotifier *lookup = m_lookup.get())
        m_lookupSettled = connect(lookup, &DetailTaskLookupNotifier::settled, this,
            async::guarded(detailEntryProviderTag, [this] { update(); }));
}

void DetailEntryNotifier::dropLookup()
{
    // Releasing the subscription alone would not cut this connection if the lookup lives on for
    // another listener.
    disconnect(m_lookupSettled);
    m_lookup.reset();
}

void DetailEntryNotifier::setEntry(const DetailEntry &entry)
{
    if (entry == m_entry)
        return;
    m_entry = entry;
    Q_EMIT entryChanged();
}

const state::Family<DetailEntryNotifier, QString> detailEntryProvider { QStringLiteral("detailEntry"),
    state::Lifetime::AutoDispose, [](state::Ref &ref, const QString &lectureId) {
        // Tested before any watch, so the sample lecture depends on neither the purged mark nor
        // the list.
        if (SampleLectureService::isSample(lectureId))
            return new DetailEntryNotifier(ref);
        const bool purged = ref.watch(purgedLectureProvider, lectureId)->purged();
        return new DetailEntryNotifier(ref, purged, *ref.watch(lectureListProvider), lectureId);
    } };

} // namespace tavoni

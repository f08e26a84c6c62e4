/*
 * Reduces the whole lecture list to one yes-or-no answer per lecture id. A notifier takes its
 * answer once, when it is built, and works it out again on each signal of the list; a different
 * answer invalidates the instance rather than changing it. The helpers at the end join this with
 * the repository's result writes, so that a caller is rebuilt by either.
 */
#include "app/providers/lecture_completed_provider.h"

#include "app/providers/lecture_list_provider.h"
#include "app/providers/rebuild_on.h"
#include "app/services/library/lecture_repository.h"
#include "platform/async/guard.h"
#include "platform/state/container.h"

#include <algorithm>

namespace tavoni {

namespace {
const QString lectureCompletedProviderTag = QStringLiteral("[LectureList] ");
}

LectureCompletedNotifier::LectureCompletedNotifier(state::Ref ref, LectureListNotifier &list, QString lectureId)
    : m_ref(std::move(ref))
    , m_list(&list)
    , m_lectureId(std::move(lectureId))
{
    m_completed = readCompleted();
    connect(&list, &LectureListNotifier::stateChanged, this, async::guarded(lectureCompletedProviderTag, [this] {
        // m_completed stays as it is: the QML property is CONSTANT, so a new answer has to come
        // with a new instance.
        if (readCompleted() != m_completed)
            m_ref.invalidateSelf();
    }));
}

bool LectureCompletedNotifier::readCompleted() const
{
    // The list can be destroyed before this object; the answer is then false.
    if (!m_list)
        return false;
    const QList<Lecture> &cards = m_list->lectures();
    // A lecture missing from the list counts as not completed.
    return std::any_of(cards.cbegin(), cards.cend(),
        [this](const Lecture &card) { return card.id == m_lectureId && card.status == QLatin1String("completed"); });
}

const state::Family<LectureCompletedNotifier, QString> lectureCompletedProvider { QStringLiteral("lectureCompleted"),
    state::Lifetime::AutoDispose, [](state::Ref &ref, const QString &lectureId) {
        return new LectureCompletedNotifier(ref, *ref.watch(lectureListProvider), lectureId);
    } };

void rebuildOnResultWrite(state::Ref ref, QObject *owner, const QString &lectureId)
{
    state::Container *container = ref.container();
    if (!container)
        return;
    LectureRepository *lectures = container->read(lectureRepositoryProvider);
    rebuildOn(std::move(ref), owner, lectures, &LectureRepository::resultWrites,
        [lectureId](const QString &written) { return written == lectureId; });
}

namespace detail {

bool watchCompletedResult(state::Ref &ref, QObject *owner, const QString &lectureId)
{
    // Asked for before the completion is known, so result writes are followed even while the
    // answer is false.
    rebuildOnResultWrite(ref, owner, lectureId);
    return ref.watch(lectureCompletedProvider, lectureId)->completed();
}

} // namespace detail

} // namespace tavoni

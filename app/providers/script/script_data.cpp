#include "app/providers/script/script_data.h"

#include "app/providers/lecture_completed_provider.h"
#include "app/providers/rebuild_on.h"
#include "app/services/library/result_data_service.h"
#include "platform/state/ref.h"
#include "platform/state/service.h"

namespace tavoni {

namespace {

/// Loads through `load` only while the lecture is completed; the notifier is rebuilt when its result is rewritten.
template<class Notifier, class T>
Notifier *loadResult(
    state::Ref &ref, const QString &lectureId, QCoro::Task<std::optional<T>> (ResultDataService::*load)(QString))
{
    ResultDataService *results = ref.watch(resultDataServiceProvider)->get();
    auto *notifier = new Notifier;
    notifier->start(loadResultIfCompleted<T>(ref, notifier, lectureId,
        [results, lectureId, load] { return results ? (results->*load)(lectureId) : detail::noResult<T>(); }));
    return notifier;
}

} // namespace

ScriptWordsNotifier::ScriptWordsNotifier(const QList<ScriptSegment> &segments)
{
    m_words.reserve(segments.size());
    for (const ScriptSegment &segment : segments)
        m_words.insert(segment.id, buildSegmentWords(segment));
}

const SegmentWords *ScriptWordsNotifier::wordsOf(qint64 segment) const
{
    const auto found = m_words.constFind(segment);
    return found == m_words.constEnd() ? nullptr : &*found;
}

const state::Family<ScriptDataNotifier, QString> scriptDataProvider { QStringLiteral("scriptData"),
    state::Lifetime::AutoDispose, [](state::Ref &ref, const QString &lectureId) {
        return loadResult<ScriptDataNotifier>(ref, lectureId, &ResultDataService::loadScript);
    } };

const state::Family<MajorsDataNotifier, QString> majorsDataProvider { QStringLiteral("majorsData"),
    state::Lifetime::AutoDispose, [](state::Ref &ref, const QString &lectureId) {
        return loadResult<MajorsDataNotifier>(ref, lectureId, &ResultDataService::loadMajors);
    } };

const state::Family<ScriptWordsNotifier, QString> scriptWordsProvider { QStringLiteral("scriptWords"),
    state::Lifetime::AutoDispose, [](state::Ref &ref, const QString &lectureId) {
        ScriptDataNotifier *script = ref.watch(scriptDataProvider, lectureId);
        auto *words = new ScriptWordsNotifier(script->value().value_or(QList<ScriptSegment> {}));
        // Until the script settles the map is empty; its settling builds it again.
        if (script->loading())
            rebuildOn(ref, words, script, &ResultLoadState::changed);
        return words;
    } };

} // namespace tavoni

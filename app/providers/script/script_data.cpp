/*
 * Loads a lecture's script and major sections through the shared result loader, and derives the
 * word maps from the loaded script, so those maps follow the script's own load and rebuilds.
 */
#include "app/providers/script/script_data.h"

#include "app/providers/rebuild_on.h"
#include "app/providers/script/load_lecture_result.h"

namespace tavoni {

ScriptWordsNotifier::ScriptWordsNotifier(const QList<ScriptSegment> &segments)
{
    m_words.reserve(segments.size());
    // Of two segments with the same id, the later one wins.
    for (const ScriptSegment &segment : segments)
        m_words.insert(segment.id, buildSegmentWords(segment));
}

// The pointer leads into this notifier's map, which does not change after construction; it must
// not be kept beyond the notifier's life.
const SegmentWords *ScriptWordsNotifier::wordsOf(qint64 segment) const
{
    const auto found = m_words.constFind(segment);
    return found == m_words.constEnd() ? nullptr : &*found;
}

const state::Family<ScriptDataNotifier, QString> scriptDataProvider { QStringLiteral("scriptData"),
    state::Lifetime::AutoDispose, [](state::Ref &ref, const QString &lectureId) {
        return loadLectureResult<ScriptDataNotifier>(ref, lectureId, &ResultDataService::loadScript);
    } };

const state::Family<MajorsDataNotifier, QString> majorsDataProvider { QStringLiteral("majorsData"),
    state::Lifetime::AutoDispose, [](state::Ref &ref, const QString &lectureId) {
        return loadLectureResult<MajorsDataNotifier>(ref, lectureId, &ResultDataService::loadMajors);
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

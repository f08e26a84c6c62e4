#include "app/providers/notes/notes_data.h"

#include "app/providers/script/load_lecture_result.h"

namespace tavoni {

const state::Family<LectureNotesNotifier, QString> lectureNotesProvider { QStringLiteral("lectureNotes"),
    state::Lifetime::KeepAlive, [](state::Ref &ref, const QString &lectureId) {
        return loadLectureResult<LectureNotesNotifier>(ref, lectureId, &ResultDataService::loadNotes);
    } };

const state::Family<BoxesDataNotifier, QString> boxesDataProvider { QStringLiteral("boxesData"),
    state::Lifetime::KeepAlive, [](state::Ref &ref, const QString &lectureId) {
        return loadLectureResult<BoxesDataNotifier>(ref, lectureId, &ResultDataService::loadBoxes);
    } };

} // namespace tavoni

#include "app/services/library/sample_lecture_service.h"

#include "app/data/lecture_entity.h"
#include "app/data/local_database.h"
#include "app/models/sample_lecture_id.h"
#include "platform/log/log.h"

#include <exception>

namespace tavoni {

bool SampleLectureService::attachToDefaultFolder(const QString &folderId)
{
    if (folderId.isEmpty())
        return false;
    try {
        db::Database &database = LocalDatabase::instance();
        const auto lectures = database.collection<LectureEntity>();
        std::optional<LectureEntity> sample
            = lectures.query().where(LectureQueries::serverIdEqualTo(kSampleLectureId)).findFirst();
        // A sample the user filed elsewhere stays where it is.
        if (!sample || !sample->folderId.value_or(QString()).isEmpty())
            return false;
        sample->folderId = folderId;
        database.writeTxn([&](db::WriteTxn &txn) { lectures.put(txn, *sample); });
        log::write(QStringLiteral("[SampleLecture] 강의함에 배정: ") + folderId);
        return true;
    } catch (const std::exception &error) {
        log::write(
            QStringLiteral("[SampleLecture] 강의함 배정 실패(다음에 재시도): ") + QString::fromUtf8(error.what()));
        return false;
    }
}

} // namespace tavoni

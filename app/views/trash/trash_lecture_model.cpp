/*
 * Serves the trash list from a snapshot: setLectures swaps in the lectures with the time to count
 * from, and data works out the day roles from that pair at each read through trashDaysLine. The
 * days therefore stand still until setLectures is called again with a later time.
 */
#include "app/views/trash/trash_lecture_model.h"

#include "app/views/trash/trash_rows.h"

namespace tavoni {

void TrashLectureModel::setLectures(QList<ArchivedLecture> lectures, time::Instant now)
{
    // List and time change inside one reset, so a view never reads new lectures against the old
    // time.
    beginResetModel();
    m_lectures = std::move(lectures);
    m_now = now;
    endResetModel();
}

// The pointer aims into m_lectures, so it must not be kept across a setLectures call.
const ArchivedLecture *TrashLectureModel::find(const QString &lectureId) const
{
    for (const ArchivedLecture &lecture : m_lectures) {
        if (lecture.id == lectureId)
            return &lecture;
    }
    return nullptr;
}

int TrashLectureModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_lectures.size());
}

QVariant TrashLectureModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_lectures.size())
        return {};
    const ArchivedLecture &lecture = m_lectures.at(index.row());
    switch (role) {
    case LectureIdRole:
        return lecture.id;
    case TitleRole:
        return lecture.title;
    case FailureMessageRole:
        return lecture.failureMessage.value_or(QString());
    case DaysLeftRole:
    case DaysTextRole:
    case UrgentRole: {
        // The three day roles come from one line and so agree: 3 days left gives 3, "3일 후 삭제" and
        // urgent.
        const TrashDaysLine line = trashDaysLine(lecture.daysUntilPermanentDeletion(m_now));
        if (role == DaysLeftRole)
            return line.days;
        return role == DaysTextRole ? QVariant(line.text) : QVariant(line.urgent);
    }
    default:
        return {};
    }
}

QHash<int, QByteArray> TrashLectureModel::roleNames() const
{
    return { { LectureIdRole, "lectureId" }, { TitleRole, "title" }, { FailureMessageRole, "failureMessage" },
        { DaysLeftRole, "daysLeft" }, { DaysTextRole, "daysText" }, { UrgentRole, "urgent" } };
}

} // namespace tavoni

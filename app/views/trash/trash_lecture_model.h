#pragma once

#include "app/models/archived_lecture.h"
#include "platform/time/instant.h"

#include <QAbstractListModel>
#include <QList>

namespace tavoni {

/// The trashed lectures as the trash screen's rows, with the days each has left counted from the time the list
/// was given.
class TrashLectureModel final : public QAbstractListModel
{
    Q_OBJECT

public:
    enum Role {
        LectureIdRole = Qt::UserRole + 1,
        TitleRole,
        /// Empty without a failure message.
        FailureMessageRole,
        DaysLeftRole,
        DaysTextRole,
        UrgentRole,
    };

    using QAbstractListModel::QAbstractListModel;

    void setLectures(QList<ArchivedLecture> lectures, time::Instant now);
    const QList<ArchivedLecture> &lectures() const { return m_lectures; }
    /// The lecture of that id, or null.
    const ArchivedLecture *find(const QString &lectureId) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    QList<ArchivedLecture> m_lectures;
    time::Instant m_now;
};

} // namespace tavoni

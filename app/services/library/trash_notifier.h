#pragma once

#include <qcoro/qcorotask.h>

#include <QString>

namespace tavoni {

class LectureRepository;

/// The trash screen's two actions on a trashed lecture; failures reach the screen.
class TrashNotifier
{
public:
    explicit TrashNotifier(LectureRepository &lectures);

    QCoro::Task<void> restore(QString lectureId);
    QCoro::Task<void> deletePermanently(QString lectureId);

private:
    LectureRepository &m_lectures;
};

} // namespace tavoni

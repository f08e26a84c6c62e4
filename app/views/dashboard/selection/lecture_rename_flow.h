#pragma once

#include "app/models/lecture_kind_labels.h"

#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QString>

namespace tavoni {

namespace state {
class Container;
}

class ScreenDialogs;

/// Asks for a new title of the lecture `lectureId` (worded by `labels`) and sends it. True only when the lecture
/// got the new title. Nothing is sent for a cancelled question, an unusable title (blank or a media file's internal
/// name, which is explained) or the unchanged title. Messages appear only while the dialogs' screen is mounted; a
/// failure of the server ends as a message, never as an exception.
QCoro::Task<bool> showLectureRenameFlow(QPointer<ScreenDialogs> dialogs, QString currentTitle, LectureKindLabels labels,
    QString lectureId, QPointer<state::Container> run);

} // namespace tavoni

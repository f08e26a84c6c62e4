#pragma once

#include "app/models/lecture_kind_labels.h"

#include <qcoro/qcorotask.h>

#include <QString>

#include <optional>

namespace tavoni {

class ScreenDialogs;

/// Asks for the title of a local file about to be uploaded, offering `fileName` without its last extension. The
/// entered title (trimmed, never empty), or none when cancelled. Titles have no length limit here.
QCoro::Task<std::optional<QString>> showLectureTitleDialog(
    ScreenDialogs &dialogs, QString fileName, LectureKindLabels labels);

} // namespace tavoni

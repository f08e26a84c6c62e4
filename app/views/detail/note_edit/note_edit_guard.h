#pragma once

#include "app/services/study/study_services.h"

#include <qcoro/qcorotask.h>

#include <QObject>
#include <QPointer>
#include <QString>

namespace tavoni {

class ScreenDialogs;

/// The route of the note editor over a lecture's screen; the id is escaped, so that no id can lead elsewhere.
QString noteEditorLocation(const QString &lectureId);

/// Whether the lecture's notes may be edited now: never the sample lecture (without a word); not while every link
/// the platform reports is none, which is told on `context`'s screen. An empty report or a platform that cannot
/// tell lets the editor open.
QCoro::Task<bool> ensureNoteEditable(QPointer<QObject> context, QString lectureId);

/// Pushes the note editor with `args` over the run serving `context` and ends when it is popped; ends at once when
/// that run or its router is gone.
QCoro::Task<void> openNoteEditor(QPointer<QObject> context, NoteEditPageArgs args);

/// Asks whether to leave the editor without saving; true only for "나가기".
QCoro::Task<bool> confirmDiscardNoteEdit(QPointer<ScreenDialogs> dialogs);

} // namespace tavoni

Q_DECLARE_METATYPE(tavoni::NoteEditPageArgs)

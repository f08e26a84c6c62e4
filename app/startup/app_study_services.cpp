/*
 * Passes each study operation on to the object or free function that carries it out: the account
 * file clean-up, the edit write gate, the queue bridge or the views' note and export functions.
 * Nothing is kept here but the references in m_parts, so those objects must outlive this one. Most
 * asynchronous methods are plain functions that return the callee's own task, so awaiting it waits
 * for the real work.
 */
#include "app/startup/app_study_services.h"

#include "app/services/library/account_file_cleanup.h"
#include "app/services/library/study_check_queue_bridge.h"
#include "app/services/study/edit_write_gate.h"
#include "app/views/detail/export/export_picker.h"
#include "app/views/detail/note_edit/note_edit_guard.h"

#include <QQuickItem>

namespace tavoni {

AppStudyServices::AppStudyServices(Parts parts)
    : m_parts(parts)
{
}

QCoro::Task<void> AppStudyServices::clearSharedFiles(std::optional<QString> ownerUserId)
{
    return m_parts.accountFiles.clearSharedExports(std::move(ownerUserId));
}

QCoro::Task<void> AppStudyServices::retryPendingSharedFiles()
{
    return m_parts.accountFiles.retrySharedExports();
}

// The gate's task is held in a local and then awaited, so this task ends only after the gate's
// does, and an exception from it comes out here.
QCoro::Task<void> AppStudyServices::runInEditWriteGate(QString key, std::function<QCoro::Task<void>()> body)
{
    QCoro::Task<void> turn = m_parts.gate.run<void>(std::move(key), std::move(body));
    co_await std::move(turn);
}

QCoro::Task<bool> AppStudyServices::saveStudyCheck(
    QString lectureId, QMap<qint64, bool> toggles, std::optional<QString> userId)
{
    return m_parts.bridge.save(std::move(lectureId), std::move(toggles), std::move(userId));
}

QCoro::Task<void> AppStudyServices::refreshStudyCheckFromServer(QString lectureId, bool overwrite, bool wakeQueue)
{
    return m_parts.bridge.refresh(std::move(lectureId), overwrite, wakeQueue);
}

QCoro::Task<void> AppStudyServices::restoreStudyCheckFromQueue(QString lectureId)
{
    return m_parts.bridge.restore(std::move(lectureId));
}

qint64 AppStudyServices::studyCheckToggleSequence() const
{
    return m_parts.bridge.localEdits().toggleClock();
}

// Asks the same local-edits object that studyCheckToggleSequence takes its number from.
bool AppStudyServices::allowsServerSnapshot(
    QString lectureId, qint64 sequence, bool writeQueued, std::optional<qint64> epoch) const
{
    return m_parts.bridge.localEdits().allowsServerSnapshot(lectureId, sequence, writeQueued, epoch);
}

void AppStudyServices::installStudyCheckQueueBridge()
{
    m_parts.bridge.install();
}

void AppStudyServices::uninstallStudyCheckQueueBridge()
{
    m_parts.bridge.uninstall();
}

// The tavoni:: qualifier is needed: inside this member the bare name finds the member itself, and
// the call would recurse without end.
QCoro::Task<bool> AppStudyServices::ensureNoteEditable(QPointer<QObject> context, QString lectureId)
{
    return tavoni::ensureNoteEditable(std::move(context), std::move(lectureId));
}

QCoro::Task<void> AppStudyServices::openNoteEditor(QPointer<QObject> context, NoteEditPageArgs args)
{
    return tavoni::openNoteEditor(std::move(context), std::move(args));
}

// The origin rectangle is ignored. The cast gives null when the context has been destroyed or is
// not a QQuickItem, and that null is passed on.
QCoro::Task<void> AppStudyServices::showExportPicker(QPointer<QObject> context, Lecture lecture, std::optional<QRectF>)
{
    return showExportPickerOver(qobject_cast<QQuickItem *>(context.data()), std::move(lecture));
}

} // namespace tavoni

/*
 * Stands in for the study services so that a test can hold a note edit at two points: the question
 * whether a note may be edited, and the open editor. Each of those calls records its argument and
 * then waits on a promise that the test completes. The other operations finish at once without
 * doing work.
 */
#pragma once

#include "app/services/study/study_services.h"
#include "platform/async/future.h"

#include <QStringList>

namespace tavoni::test {

// The editing side of the notes as the test answers it: each question waits for the test's answer, each editor
// stays open until the test closes it.
class ScriptedNoteEditing final : public StudyServices
{
public:
    QCoro::Task<void> clearSharedFiles(std::optional<QString>) override { co_return; }
    QCoro::Task<void> retryPendingSharedFiles() override { co_return; }
    // The function handed in is dropped without being run.
    QCoro::Task<void> runInEditWriteGate(QString, std::function<QCoro::Task<void>()>) override { co_return; }
    QCoro::Task<bool> saveStudyCheck(QString, QMap<qint64, bool>, std::optional<QString>) override { co_return true; }
    QCoro::Task<void> refreshStudyCheckFromServer(QString, bool, bool) override { co_return; }
    QCoro::Task<void> restoreStudyCheckFromQueue(QString) override { co_return; }
    qint64 studyCheckToggleSequence() const override { return 0; }
    bool allowsServerSnapshot(QString, qint64, bool, std::optional<qint64>) const override { return true; }
    void installStudyCheckQueueBridge() override { }
    void uninstallStudyCheckQueueBridge() override { }
    QCoro::Task<void> showExportPicker(QPointer<QObject>, Lecture, std::optional<QRectF>) override { co_return; }

    QCoro::Task<bool> ensureNoteEditable(QPointer<QObject>, QString lectureId) override
    {
        // Recorded before the wait, so the test can see who asked while the answer is still open.
        asked.append(lectureId);
        async::Future<bool> answer = editable.future();
        co_return co_await answer;
    }
    QCoro::Task<void> openNoteEditor(QPointer<QObject>, NoteEditPageArgs args) override
    {
        opened.append(args);
        async::Future<void> closing = closed.future();
        co_await closing;
    }

    QStringList asked;
    // Calls wait on whichever promise stands here when they are made, so one answer serves all
    // that are waiting on it.
    async::Promise<bool> editable;
    QList<NoteEditPageArgs> opened;
    async::Promise<void> closed;
};

} // namespace tavoni::test

#pragma once

#include "app/services/study/study_services.h"

namespace tavoni {

class AccountFileCleanup;
class EditWriteGate;
class StudyCheckQueueBridge;

/// The run's study services: the self-check ticks go to the queue bridge, the gate is the one the offline edit
/// queue sends under, the note editor is a page of the run's router, and the export folder is cleared by the
/// root's account file clean-up.
class AppStudyServices final : public StudyServices
{
public:
    struct Parts
    {
        StudyCheckQueueBridge &bridge;
        EditWriteGate &gate;
        AccountFileCleanup &accountFiles;
    };

    explicit AppStudyServices(Parts parts);

    QCoro::Task<void> clearSharedFiles(std::optional<QString> ownerUserId) override;
    QCoro::Task<void> retryPendingSharedFiles() override;
    QCoro::Task<void> runInEditWriteGate(QString key, std::function<QCoro::Task<void>()> body) override;
    QCoro::Task<bool> saveStudyCheck(
        QString lectureId, QMap<qint64, bool> toggles, std::optional<QString> userId) override;
    QCoro::Task<void> refreshStudyCheckFromServer(QString lectureId, bool overwrite, bool wakeQueue) override;
    QCoro::Task<void> restoreStudyCheckFromQueue(QString lectureId) override;
    qint64 studyCheckToggleSequence() const override;
    bool allowsServerSnapshot(
        QString lectureId, qint64 sequence, bool writeQueued, std::optional<qint64> epoch) const override;
    void installStudyCheckQueueBridge() override;
    void uninstallStudyCheckQueueBridge() override;
    QCoro::Task<bool> ensureNoteEditable(QPointer<QObject> context, QString lectureId) override;
    QCoro::Task<void> openNoteEditor(QPointer<QObject> context, NoteEditPageArgs args) override;
    QCoro::Task<void> showExportPicker(
        QPointer<QObject> context, Lecture lecture, std::optional<QRectF> origin) override;

private:
    Parts m_parts;
};

} // namespace tavoni

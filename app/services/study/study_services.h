#pragma once

#include "app/models/lecture.h"
#include "app/models/notes/core_box.h"
#include "app/models/notes/note_edit_service.h"
#include "app/models/notes/study_check_edit_service.h"
#include "platform/state/service.h"
#include "platform/time/instant.h"

#include <qcoro/qcorotask.h>

#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QString>

#include <functional>
#include <optional>

namespace tavoni {

/// Which part of one major the note editor changes: its body or its key-point box.
enum class NoteEditScope { body, box };

/// What the full-screen note editor is opened with: one major of the detailed notes, or the at-a-glance text.
struct NoteEditPageArgs
{
    QString lectureId;
    bool isYoutube = false;
    QString title;
    QString notesMarkdown;
    int majorIndex = 0;
    /// One start in seconds (or none) per major index.
    QList<std::optional<double>> majorStarts;
    QList<CoreBox> boxes;
    /// The major being edited, taken apart.
    MajorBlock majorBlock;
    std::optional<QString> boxMarkdown;
    NoteEditScope scope = NoteEditScope::body;
    /// The notes' update stamp the edit is based on, so a newer server copy is not overwritten unseen.
    std::optional<time::Instant> baseUpdatedAt;
    /// The at-a-glance text taken apart, when that text is edited rather than a major.
    std::optional<StudyCheckDoc> studyDoc;

    friend bool operator==(const NoteEditPageArgs &, const NoteEditPageArgs &) = default;
};

/// Note editing, self-checks and export as the sign-in state, the offline edit queue, the initial sync, the
/// self-check screens and the clean-ups use them; tests hand recording fakes.
class StudyServices
{
public:
    virtual ~StudyServices() = default;

    /// Deletes the owner's shared export files in the temp folder (journaled, so an interrupted run is finished
    /// by the retry).
    virtual QCoro::Task<void> clearSharedFiles(std::optional<QString> ownerUserId) = 0;
    /// Finishes the shared export deletions an earlier run left unfinished; fails when one fails.
    virtual QCoro::Task<void> retryPendingSharedFiles() = 0;
    /// Runs `body` once the previous body of the same key has finished, so writes of one key never overlap; fails
    /// as the body fails, and the key's next body still runs.
    virtual QCoro::Task<void> runInEditWriteGate(QString key, std::function<QCoro::Task<void>()> body) = 0;
    /// Applies `toggles` (item index to ticked) to the lecture's device copy at once and queues the copy's whole set
    /// for `userId`, merged with a queued earlier save; the queue is woken shortly after the last of a burst. True
    /// when the copy took the toggles; never throws.
    virtual QCoro::Task<bool> saveStudyCheck(
        QString lectureId, QMap<qint64, bool> toggles, std::optional<QString> userId)
        = 0;
    /// Lays the server's study check over the device copy unless local ticks are on their way (or, without
    /// `overwrite`, queued); `wakeQueue` sends queued ticks first. Never throws.
    virtual QCoro::Task<void> refreshStudyCheckFromServer(QString lectureId, bool overwrite, bool wakeQueue) = 0;
    /// Brings back the queued ticks of a lecture whose device copy is gone. Never throws.
    virtual QCoro::Task<void> restoreStudyCheckFromQueue(QString lectureId) = 0;
    /// The number of the last study-check toggle begun; it only grows.
    virtual qint64 studyCheckToggleSequence() const = 0;
    /// False while a local toggle of the lecture newer than `sequence` (or of `epoch`) or a queued write of its
    /// study check would be overwritten by a server snapshot taken at `sequence`.
    virtual bool allowsServerSnapshot(
        QString lectureId, qint64 sequence, bool writeQueued, std::optional<qint64> epoch) const = 0;
    /// Makes the offline edit queue acknowledge sent and conflicting study-check writes in the local copy.
    virtual void installStudyCheckQueueBridge() = 0;
    /// Empties the offline edit queue's acknowledgers, so no sent write of a leaving account touches local rows.
    virtual void uninstallStudyCheckQueueBridge() = 0;

    /// Whether the lecture's notes may be edited now. Never for the sample lecture; not while the device is offline,
    /// which it tells the user itself on `context`'s screen (nothing when that screen is gone).
    virtual QCoro::Task<bool> ensureNoteEditable(QPointer<QObject> context, QString lectureId) = 0;
    /// Pushes the full-screen note editor over `context`'s screen; ends when the editor closes.
    virtual QCoro::Task<void> openNoteEditor(QPointer<QObject> context, NoteEditPageArgs args) = 0;
    /// Offers the shown lecture's notes for export over `context`'s screen. `origin` is the on-screen rectangle of
    /// the control that asked (none when it was not laid out); the desktop's save dialog does not need it.
    virtual QCoro::Task<void> showExportPicker(QPointer<QObject> context, Lecture lecture, std::optional<QRectF> origin)
        = 0;
};

/// The run's study services; the composition root installs them (reading them from a container without them
/// throws).
extern const state::ServiceProvider<StudyServices> studyServicesProvider;

} // namespace tavoni

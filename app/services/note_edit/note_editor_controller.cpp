/*
 * Turns an edit or a restore of lecture notes into one call of the saver and its end into a
 * NoteSaveResult. saveMajor checks the edit before it sends anything, and restoreMajor only picks
 * the unedited text and hands it to saveMajor, so both obey the same checks. Failures of the saver
 * pass through classify, which chooses the outcome and the sentence for the user.
 */
#include "app/services/note_edit/note_editor_controller.h"

#include "app/core/request_error_mapping.h"
#include "app/core/text/ecma_text.h"
#include "app/models/notes/core_box_pairing.h"
#include "platform/http/request_failure.h"

namespace tavoni {

namespace {

NoteSaveResult failedWith(QString message)
{
    return { NoteSaveOutcome::failed, std::move(message), std::nullopt };
}

/// The boxes to send with a box edit: every box in order, the paired one with the edited text as typed. None when
/// the edit leaves the boxes as they are.
std::optional<QList<CoreBox>> changedBoxes(
    const QList<CoreBox> &boxes, std::optional<int> paired, const std::optional<QString> &boxMarkdown)
{
    // The order matters: the pairing is tested before it is used as an index. Blank text counts as
    // no box edit, so a box cannot be emptied this way.
    if (!boxMarkdown || ecma::isBlankText(*boxMarkdown) || boxes.isEmpty() || !paired
        || boxes[*paired].boxMarkdown == *boxMarkdown)
        return std::nullopt;
    QList<CoreBox> sent = boxes;
    sent[*paired].boxMarkdown = *boxMarkdown;
    return sent;
}

} // namespace

NoteEditorController::NoteEditorController(NoteSaver saver)
    : m_saver(std::move(saver))
{
}

QCoro::Task<NoteSaveResult> NoteEditorController::saveMajor(time::Instant baseStamp, QList<CoreBox> boxes,
    std::optional<MajorBlock> edited, QString notesMarkdown, QString lectureId, int majorIndex,
    QList<std::optional<double>> majorStarts, std::optional<QString> boxMarkdown) const
{
    // Held here: the caller may be gone by the time the answer comes.
    const NoteSaver saver = m_saver;
    // The notes are sent with a box edit too, then just as they came in.
    QString notes = notesMarkdown;
    if (edited) {
        try {
            // The new body is set into the current notes here, before the request, so a refused
            // outline costs no save and no stamp.
            notes = NoteEditService::replaceMajor(notesMarkdown, majorIndex, *edited);
        } catch (const NoteAssembleError &error) {
            co_return failedWith(error.message());
        }
    }
    const std::optional<int> paired = boxIndexForMajor(boxes, majorStarts, majorIndex);
    // Only a pure box edit needs the pairing. A body edit of a major without a box goes on, and
    // changedBoxes then sends no boxes.
    if (!edited && boxMarkdown && !paired)
        co_return failedWith(boxPlaceMessage);
    std::optional<QList<CoreBox>> sentBoxes = changedBoxes(boxes, paired, boxMarkdown);
    try {
        QCoro::Task<std::optional<time::Instant>> sending
            = saver(lectureId, baseStamp, std::move(sentBoxes), notes, std::nullopt);
        const std::optional<time::Instant> stamp = co_await std::move(sending);
        // The save counts as done even when the answer brought no stamp.
        co_return NoteSaveResult { NoteSaveOutcome::saved, savedMessage, stamp };
    } catch (...) {
        // The exception is taken while the handler runs, as std::current_exception gives null
        // after it.
        co_return classify(std::current_exception());
    }
}

QCoro::Task<NoteSaveResult> NoteEditorController::saveStudyCheck(
    time::Instant baseStamp, QString lectureId, QString text) const
{
    const NoteSaver saver = m_saver;
    try {
        // Only the summary text is given, so boxes and detailed notes stay out of this save.
        QCoro::Task<std::optional<time::Instant>> sending
            = saver(lectureId, baseStamp, std::nullopt, std::nullopt, text);
        const std::optional<time::Instant> stamp = co_await std::move(sending);
        co_return NoteSaveResult { NoteSaveOutcome::saved, savedMessage, stamp };
    } catch (...) {
        co_return classify(std::current_exception());
    }
}

QCoro::Task<NoteSaveResult> NoteEditorController::restoreMajor(time::Instant baseStamp, QList<CoreBox> boxes,
    QString notesMarkdown, QString lectureId, int majorIndex, QList<std::optional<double>> majorStarts,
    QList<CoreBox> uneditedBoxes, QString uneditedMarkdown, NoteEditScope scope) const
{
    if (scope == NoteEditScope::box) {
        // The unedited box is looked up by the major's place, then saved as a box edit with no
        // body, which leaves the notes text as it is.
        const std::optional<QString> box = NoteEditService::boxMdForMajor(uneditedBoxes, majorStarts, majorIndex);
        if (!box)
            co_return failedWith(noOriginalMessage);
        QCoro::Task<NoteSaveResult> saving = saveMajor(baseStamp, std::move(boxes), std::nullopt,
            std::move(notesMarkdown), std::move(lectureId), majorIndex, std::move(majorStarts), box);
        co_return co_await std::move(saving);
    }
    // The restored notes serve only to cut out the block at majorIndex. What is sent is that block
    // set into the current notes by saveMajor.
    const std::optional<QString> restored
        = NoteEditService::restoreMajorFromOriginal(notesMarkdown, majorIndex, uneditedMarkdown);
    if (!restored)
        co_return failedWith(noOriginalMessage);
    // Saved as an edit of the current major, so the unedited one must keep the current outline too.
    const MajorBlock block = NoteEditService::splitBlock(NoteEditService::splitMajors(*restored).majors.at(majorIndex));
    QCoro::Task<NoteSaveResult> saving = saveMajor(baseStamp, std::move(boxes), block, std::move(notesMarkdown),
        std::move(lectureId), majorIndex, std::move(majorStarts), std::nullopt);
    co_return co_await std::move(saving);
}

NoteSaveResult NoteEditorController::classify(const std::exception_ptr &failure)
{
    try {
        // Rethrowing is the way to reach the type behind an exception pointer.
        std::rethrow_exception(failure);
    } catch (const http::RequestFailure &request) {
        // The conflict is tested first because it alone leads to another outcome than failed. A
        // 500 with a response goes on to the server's message, and a status of 0 counts as
        // offline.
        if (request.status() == 409)
            return { NoteSaveOutcome::conflict, conflictMessage, std::nullopt };
        if (!request.hasResponse() || request.status() == 0)
            return failedWith(offlineMessage);
        return failedWith(serverMessage(request));
    } catch (...) {
        return failedWith(genericMessage);
    }
}

QString NoteEditorController::serverMessage(const std::exception &failure)
{
    return serverMessageOf(failure).value_or(genericMessage);
}

} // namespace tavoni

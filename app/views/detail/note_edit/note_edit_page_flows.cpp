// The note editor page's flows: saves, the restore, the take-over after a conflict and leaving.

#include "app/core/exception_type_name.h"
#include "app/services/note_edit/note_adoption.h"
#include "app/services/note_edit/note_conflict_draft.h"
#include "app/services/note_edit/note_edit_backend.h"
#include "app/services/note_edit/note_editor_controller.h"
#include "app/views/detail/note_edit/note_edit_guard.h"
#include "app/views/detail/note_edit/note_edit_page_controller.h"
#include "platform/log/log.h"

namespace tavoni {

namespace {

const QString noteEditPageFlowsTag = QStringLiteral("[NoteEditor] ");
const QString adoptedWithDraft
    = QStringLiteral("다른 기기에서 이미 고쳤어요 · 최신 내용을 가져왔고 고치시던 글은 아래에 붙여뒀어요");
const QString adoptedPlain = QStringLiteral("다른 기기에서 이미 고쳤어요 · 최신 내용을 가져왔어요");
const QString adoptionFailed
    = QStringLiteral("다른 기기에서 먼저 고쳤는데, 최신 내용을 받지 못했어요. 잠시 뒤 다시 시도해 주세요");

/// Saves through the backend, which outlives the page's flows.
NoteEditorController controllerOver(NoteEditBackend *backend)
{
    return NoteEditorController([backend](QString lectureId, time::Instant stamp, std::optional<QList<CoreBox>> boxes,
                                    std::optional<QString> detailed, std::optional<QString> summary) {
        return backend->saveNote(
            std::move(lectureId), stamp, std::move(boxes), std::move(detailed), std::move(summary));
    });
}

} // namespace

// Frames the save and restore flows. `action` is a by-value parameter for a reason: it is a lambda
// that returns a coroutine, and its captures live in the lambda object, which must exist until
// that coroutine ends. This frame keeps it alive; passing it by reference would leave the captures
// dangling after the first wait.
QCoro::Task<void> NoteEditPageController::run(
    QPointer<NoteEditPageController> self, std::function<QCoro::Task<void>()> action)
{
    // Once past this line an action may use the page and its backend without checking, up to its
    // first wait.
    if (!isOpen(self) || self->m_busy || !self->m_parts.backend)
        co_return;
    self->setBusy(true);
    std::exception_ptr failure;
    try {
        QCoro::Task<void> running = action();
        co_await std::move(running);
    } catch (...) {
        // Kept rather than thrown on at once, so that a failed action also clears the busy flag of
        // an open page before the caller hears of it.
        failure = std::current_exception();
    }
    if (isOpen(self))
        self->setBusy(false);
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<void> NoteEditPageController::saveMajor(MajorBlock block, std::optional<QString> boxText)
{
    const QPointer<NoteEditPageController> self(this);
    return run(self, [self, block, boxText]() -> QCoro::Task<void> {
        // The base is copied, but `args` refers into the page, which may be destroyed during the
        // wait; it may be read again only after `isOpen` has said yes.
        const NoteEditBase base = self->m_base;
        const NoteEditPageArgs &args = self->m_args;
        const bool box = args.scope == NoteEditScope::box;
        // Exactly one side is sent: in box scope the box text without a block, otherwise the block
        // without a box text.
        QCoro::Task<NoteSaveResult> saving
            = controllerOver(self->m_parts.backend)
                  .saveMajor(base.stamp, base.boxes, box ? std::nullopt : std::optional(block),
                      base.notesMarkdown.value_or(QString()), args.lectureId, args.majorIndex, args.majorStarts,
                      box ? boxText : std::nullopt);
        const NoteSaveResult result = co_await std::move(saving);
        if (!isOpen(self))
            co_return;
        // The typed text goes along as the draft, which `handle` uses only on a conflict.
        QCoro::Task<void> handling = handle(self, result, notePlainText(args.scope, block, boxText));
        co_await std::move(handling);
    });
}

QCoro::Task<void> NoteEditPageController::saveGlance(QString text)
{
    const QPointer<NoteEditPageController> self(this);
    return run(self, [self, text]() -> QCoro::Task<void> {
        // The at-a-glance text is saved whole against the base's stamp, with no boxes or major
        // index.
        QCoro::Task<NoteSaveResult> saving
            = controllerOver(self->m_parts.backend).saveStudyCheck(self->m_base.stamp, self->m_args.lectureId, text);
        const NoteSaveResult result = co_await std::move(saving);
        if (!isOpen(self))
            co_return;
        QCoro::Task<void> handling = handle(self, result, text);
        co_await std::move(handling);
    });
}

QCoro::Task<void> NoteEditPageController::restoreOriginal()
{
    const QPointer<NoteEditPageController> self(this);
    // Nothing to restore: a null page makes `run` end at its first check, so the empty action is
    // never called.
    if (!m_uneditedMarkdown || !m_base.block)
        return run(nullptr, {});
    return run(self, [self]() -> QCoro::Task<void> {
        const NoteEditBase base = self->m_base;
        const NoteEditPageArgs &args = self->m_args;
        QCoro::Task<NoteSaveResult> restoring
            = controllerOver(self->m_parts.backend)
                  .restoreMajor(base.stamp, base.boxes, base.notesMarkdown.value_or(QString()), args.lectureId,
                      args.majorIndex, args.majorStarts, self->m_uneditedBoxes, *self->m_uneditedMarkdown, args.scope);
        const NoteSaveResult result = co_await std::move(restoring);
        if (!isOpen(self))
            co_return;
        QCoro::Task<void> handling = handle(self, result, QString());
        co_await std::move(handling);
    });
}

QCoro::Task<void> NoteEditPageController::handle(
    QPointer<NoteEditPageController> self, NoteSaveResult result, QString draft)
{
    // Every outcome but a conflict ends in this branch, and only a successful save closes the
    // page; after a failure the editor stays open with its text.
    if (result.outcome != NoteSaveOutcome::conflict) {
        // Told before closing, because a page made by QML finds its snack bar host through its own
        // item.
        self->show(result.message.value_or(QString()), result.outcome == NoteSaveOutcome::saved);
        if (result.outcome == NoteSaveOutcome::saved)
            self->close();
        co_return;
    }
    const NoteEditPageArgs &args = self->m_args;
    QCoro::Task<NoteAdoption> adopting = adoptServerVersion(
        *self->m_parts.backend, self->m_base, { args.lectureId, args.majorIndex, args.majorStarts, args.scope }, draft);
    const NoteAdoption adoption = co_await std::move(adopting);
    // The page may have been closed or destroyed while the server's version was fetched; from here
    // on `self` is used again.
    if (!isOpen(self))
        co_return;
    if (!adoption.base) {
        // The old base stays, so the user's text stays and another save runs into the same conflict.
        self->show(adoptionFailed, false);
        co_return;
    }
    const bool attached = adoption.base->draftAttached;
    // Later saves carry the new base's stamp, so they are measured against the version just taken
    // over and not the one that conflicted.
    self->replaceBase(*adoption.base);
    self->show(attached ? adoptedWithDraft : adoptedPlain, true);
}

// Does not go through `run`, so the page is not marked busy while the question is open.
QCoro::Task<void> NoteEditPageController::tryLeave()
{
    if (!m_open || m_busy)
        co_return;
    if (!m_hasChanges) {
        close();
        co_return;
    }
    const QPointer<NoteEditPageController> self(this);
    QCoro::Task<bool> asking = confirmDiscardNoteEdit(m_parts.dialogs);
    const bool discard = co_await std::move(asking);
    // A save or restore may have started while the question stood; then the page stays, even if
    // the answer was to leave.
    if (discard && isOpen(self) && !self->m_busy)
        self->close();
}

// Runs beside the other flows without marking the page busy, so the user can edit and save while
// it loads. The page must exist when this is called, as `self` is used before any check.
QCoro::Task<void> NoteEditPageController::loadOriginal(QPointer<NoteEditPageController> self)
{
    if (!self->m_parts.backend)
        co_return;
    NoteOriginal original;
    try {
        QCoro::Task<NoteOriginal> loading = self->m_parts.backend->loadOriginal(self->m_args.lectureId);
        original = co_await std::move(loading);
    } catch (...) {
        // Without the unedited version the restore stays off; nothing else depends on it.
        log::write(noteEditPageFlowsTag + QStringLiteral("원본을 불러오지 못했어요: ")
            + exceptionTypeName(std::current_exception()));
        co_return;
    }
    // When no unedited version exists the stored one stays unset, so the restore is neither
    // offered nor possible.
    if (!isOpen(self) || !original.exists)
        co_return;
    // Text and boxes are both stored before the signals, since `canRestore` reads the boxes in box
    // scope and the text otherwise.
    self->m_uneditedMarkdown = original.detailedMd;
    self->m_uneditedBoxes = original.boxes;
    Q_EMIT self->uneditedChanged();
    Q_EMIT self->canRestoreChanged();
}

} // namespace tavoni

/*
 * Seeks, pauses, copies and edits a lecture's notes for the reading tabs, each call working on the
 * state container it is given or finds from a context object. Video lectures are steered by
 * ringing a bell provider keyed by lecture, audio lectures by calling the audio notifier directly.
 * Copying and editing are coroutines that hold their context as a QPointer and look at it again
 * before using it after a wait. The NoteActions methods called from QML find the container and
 * forward to the free functions of the same name inside a guard.
 */
#include "app/views/detail/tabs/note_actions.h"

#include "app/providers/audio/audio_notifier.h"
#include "app/providers/navigation_state.h"
#include "app/providers/playback/youtube_playback.h"
#include "app/services/export/clipboard.h"
#include "app/services/export/export_service.h"
#include "app/shell/snack_bar_host.h"
#include "app/views/detail/layout/detail_layout_scope.h"
#include "platform/async/guard.h"
#include "platform/async/spawn.h"
#include "platform/state/container.h"
#include "platform/state/provider_handle.h"

namespace tavoni {

namespace {

const QString noteActionsTag = QStringLiteral("[NoteActions] ");

} // namespace

// A null context counts as being outside a detail screen, so a video seek without one also opens
// the script tab.
void seekLectureTo(state::Container &run, QObject *context, bool isYoutube, const QString &lectureId, double seconds)
{
    seekLecturePlayer(run, isYoutube, lectureId, seconds);
    // Inside a detail screen the video plays beside the tab being read; elsewhere the script shows where.
    if (isYoutube && (!context || !DetailLayoutScope::keepsTabOnYoutubeSeekNow(context)))
        run.read(navigationProvider)->selectRead(lectureId, ReadTab::script);
}

void seekLecturePlayer(state::Container &run, bool isYoutube, const QString &lectureId, double seconds)
{
    if (isYoutube) {
        run.read(youtubeSeekBellProvider, lectureId)->ring(seconds);
        return;
    }
    // The audio provider is not keyed by lecture, so `lectureId` has no effect on this path.
    AudioNotifier *audio = run.read(audioProvider);
    audio->seekToSeconds(seconds);
    if (!audio->isPlaying())
        audio->play();
}

namespace {

// The strings are taken by value because the coroutine goes on after copyTelling() has returned;
// references to the caller's strings would dangle by then.
QCoro::Task<> copyAndSay(QPointer<QObject> context, Clipboard *clipboard, QString markdown, QString message)
{
    QCoro::Task<> copying = ExportService::copyToClipboard(*clipboard, std::move(markdown));
    co_await std::move(copying);
    // A copy that throws leaves the coroutine at the await above, so the success message stands
    // only for a finished copy. A context destroyed during the wait reads as null here and the
    // message is dropped.
    if (SnackBarHost *bars = context ? SnackBarHost::of(context.data()) : nullptr) {
        bars->show({ .kind = SnackBarHost::Kind::Success,
            .message = std::move(message),
            .duration = std::chrono::seconds(4) });
    }
}

void copyTelling(state::Container &run, QObject *context, QString markdown, QString message)
{
    Clipboard *clipboard = run.read(clipboardProvider)->get();
    // Without a clipboard the call ends quietly, with nothing copied and nothing said.
    if (!clipboard)
        return;
    async::spawn(copyAndSay(context, clipboard, std::move(markdown), std::move(message)), QStringLiteral("[copy] "));
}

} // namespace

void copyMajorText(state::Container &run, QObject *context, QString markdown)
{
    copyTelling(run, context, std::move(markdown), QStringLiteral("이 대주제를 복사했어요"));
}

void copyKeyPointsText(state::Container &run, QObject *context, QString markdown)
{
    copyTelling(run, context, std::move(markdown), QStringLiteral("핵심 요약을 복사했어요"));
}

void pauseLecture(state::Container &run, bool isYoutube, const QString &lectureId)
{
    if (isYoutube) {
        run.read(youtubePauseBellProvider, lectureId)->ring();
        return;
    }
    AudioNotifier *audio = run.read(audioProvider);
    if (audio->isPlaying())
        audio->pause();
}

QString majorEditorTitle(NoteEditScope scope)
{
    return scope == NoteEditScope::box ? QStringLiteral("핵심요약 고치기") : QStringLiteral("상세노트 고치기");
}

std::optional<NoteEditPageArgs> majorEditorPage(const MajorEditorRequest &request)
{
    const NoteDoc doc = NoteEditService::splitMajors(request.notesMarkdown);
    // The index is checked against the majors found in the request's own Markdown: with three
    // majors, 0 to 2 give a page, while -1 and 3 give none.
    if (request.majorIndex < 0 || request.majorIndex >= doc.majors.size())
        return std::nullopt;
    return NoteEditPageArgs {
        .lectureId = request.lectureId,
        .isYoutube = request.isYoutube,
        .title = majorEditorTitle(request.scope),
        .notesMarkdown = request.notesMarkdown,
        .majorIndex = request.majorIndex,
        .majorStarts = request.majorStarts,
        .boxes = request.boxes,
        .majorBlock = NoteEditService::splitBlock(doc.majors.at(request.majorIndex)),
        .boxMarkdown = request.boxMarkdown,
        .scope = request.scope,
        .baseUpdatedAt = request.notesUpdatedAt,
    };
}

QCoro::Task<void> openMajorEditor(QPointer<QObject> context, MajorEditorRequest request)
{
    state::Container *run = context ? state::containerServing(context.data()) : nullptr;
    if (!run)
        co_return;
    StudyServices *study = run->read(studyServicesProvider)->get();
    QCoro::Task<bool> asking = study->ensureNoteEditable(context, request.lectureId);
    const bool editable = co_await std::move(asking);
    // The screen, and with it the run, may have gone while the answer came.
    run = context ? state::containerServing(context.data()) : nullptr;
    if (!editable || !run)
        co_return;
    std::optional<NoteEditPageArgs> page = majorEditorPage(request);
    if (!page)
        co_return;
    // Read again from the current run, since the pointer taken before the wait belongs to a
    // container that may have gone meanwhile.
    study = run->read(studyServicesProvider)->get();
    QCoro::Task<void> editing = study->openNoteEditor(context, std::move(*page));
    co_await std::move(editing);
}

NoteActions::NoteActions(QObject *parent)
    : QObject(parent)
{
}

void NoteActions::seekLectureTo(QObject *context, bool isYoutube, const QString &lectureId, double seconds)
{
    async::guard(noteActionsTag, [&] {
        // The `tavoni::` prefix reaches the free function; the plain name would find this member,
        // which hides it and takes other parameters.
        if (state::Container *run = state::containerServing(context))
            tavoni::seekLectureTo(*run, context, isYoutube, lectureId, seconds);
    });
}

void NoteActions::pauseLecture(QObject *context, bool isYoutube, const QString &lectureId)
{
    async::guard(noteActionsTag, [&] {
        if (state::Container *run = state::containerServing(context))
            tavoni::pauseLecture(*run, isYoutube, lectureId);
    });
}

} // namespace tavoni

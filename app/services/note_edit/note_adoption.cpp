/*
 * Moves an open note edit onto the server's newer version after a conflict, keeping what the user
 * had typed. adoptServerVersion fetches the notes, loads the boxes when a major is being edited,
 * and passes both to adoptVersion, which does no input or output and builds the new base. A
 * refusal is a result without a base but with a reason; failures thrown on the way are turned into
 * the same form, so the caller has one outcome to check.
 */
#include "app/services/note_edit/note_adoption.h"

#include "app/core/exception_type_name.h"
#include "app/core/json_value.h"
#include "app/core/text/ecma_text.h"
#include "app/services/note_edit/note_conflict_draft.h"
#include "platform/http/request_failure.h"
#include "platform/log/log.h"

namespace tavoni {

namespace {

const QString noteAdoptionTag = QStringLiteral("[NoteEditor] ");
const QString noServerVersion = QStringLiteral("서버 최신본 없음");
const QString majorGone = QStringLiteral("대주제 자리가 사라짐");
const QString noPlaceForDraft = QStringLiteral("치던 글을 붙일 칸이 최신본에 없음");

NoteAdoption refused(QString reason)
{
    return { std::nullopt, std::move(reason) };
}

/// What a log line may say of a failure: for a request its kind, status, error code and path (a failure's text
/// and body can carry the notes themselves or signed links), else its type.
QString failureSummary(const std::exception_ptr &failure)
{
    // Rethrowing is how the concrete type behind an exception_ptr is reached; the request case
    // must come before the catch-all.
    try {
        std::rethrow_exception(failure);
    } catch (const http::RequestFailure &request) {
        // A body that is not a map turns into an empty one here, so building the summary does not
        // depend on the reply's shape.
        const QVariantMap body = request.body().toMap();
        const std::optional<QString> code = jsonTextAt(body, QStringLiteral("error"));
        return QStringLiteral("%1 status=%2 code=%3 path=%4")
            .arg(http::kindName(request.kind()))
            .arg(request.status())
            .arg(code.value_or(QStringLiteral("none")), request.path());
    } catch (...) {
        return exceptionTypeName(failure);
    }
}

} // namespace

NoteAdoption adoptVersion(const NoteEditBase &current, const NoteEditPlace &place, const QString &draft,
    const LectureNotes &server, const QList<CoreBox> &serverBoxes)
{
    // The stamp of the new base comes from this time, so notes without one cannot become a base.
    if (!server.notesUpdatedAt)
        return refused(noServerVersion);
    // A base without a block is an edit of the at-a-glance text, which needs no major, so the
    // place is not consulted.
    if (!current.block) {
        const QString kept = NoteConflictDraft::draftToKeep(draft, current.pristineText, true);
        const bool attach = !ecma::isBlankText(kept);
        const QString text
            = attach ? NoteConflictDraft::insertIntoStudyHead(server.summaryMarkdown, kept) : server.summaryMarkdown;
        NoteEditBase base = current;
        // The pristine text is the server's text without the draft, while studyDoc is split from
        // the text that includes it.
        base.pristineText = server.summaryMarkdown;
        base.studyDoc = StudyCheckEditService::split(text);
        base.stamp = *server.notesUpdatedAt;
        base.draftAttached = attach;
        return { base, {} };
    }

    const NoteDoc doc = NoteEditService::splitMajors(server.detailedMarkdown);
    // The index was chosen in the older version, and the server's may have fewer majors: index 3
    // is refused when only 3 are left.
    if (place.majorIndex < 0 || place.majorIndex >= doc.majors.size())
        return refused(majorGone);
    MajorBlock block = NoteEditService::splitBlock(doc.majors[place.majorIndex]);
    const QString kept = NoteConflictDraft::draftToKeep(draft, current.pristineText, false);
    std::optional<QString> box = NoteEditService::boxMdForMajor(serverBoxes, place.majorStarts, place.majorIndex);
    // Taken before the draft is appended below, so the pristine text holds the server's words
    // alone.
    const QString pristine = notePlainText(place.scope, block, box);

    const bool attach = !ecma::isBlankText(kept);
    if (attach) {
        if (place.scope == NoteEditScope::box) {
            // A missing box refuses the adoption only when there is a draft to place; with nothing
            // to keep, the base is taken over without a box.
            if (!box)
                return refused(noPlaceForDraft);
            box = NoteConflictDraft::appendToMajorBody(*box, kept);
        } else {
            if (block.parts.isEmpty())
                return refused(noPlaceForDraft);
            // With three parts the draft goes to the end of part index 2, and the earlier parts
            // stay as the server sent them.
            const qsizetype last = block.parts.size() - 1;
            block = block.withPartBody(last, NoteConflictDraft::appendToMajorBody(block.parts[last].text, kept));
        }
    }
    return { NoteEditBase {
                 .notesMarkdown = server.detailedMarkdown,
                 .boxes = serverBoxes,
                 .block = block,
                 .boxMarkdown = box,
                 .studyDoc = std::nullopt,
                 .stamp = *server.notesUpdatedAt,
                 .pristineText = pristine,
                 .draftAttached = attach,
             },
        {} };
}

QCoro::Task<NoteAdoption> adoptServerVersion(
    NoteServerSource &source, NoteEditBase current, NoteEditPlace place, QString draft)
{
    NoteAdoption adoption;
    try {
        QCoro::Task<std::optional<LectureNotes>> fetching = source.fetchNotes(place.lectureId);
        const std::optional<LectureNotes> notes = co_await std::move(fetching);
        QList<CoreBox> boxes;
        // The boxes belong to the version fetchNotes has just stored, so they are loaded after it,
        // and only for a major's edit, since the at-a-glance branch never reads them.
        if (notes && current.block) {
            QCoro::Task<QList<CoreBox>> loading = source.loadBoxes(place.lectureId);
            boxes = co_await std::move(loading);
        }
        adoption = notes ? adoptVersion(current, place, draft, *notes, boxes) : refused(noServerVersion);
    } catch (...) {
        adoption = refused(failureSummary(std::current_exception()));
    }
    // Refusals and caught failures both arrive here without a base, so each is logged once.
    if (!adoption.base) {
        log::write(noteAdoptionTag + QStringLiteral("충돌 후 최신본 반영 실패(") + place.lectureId
            + QStringLiteral("): ") + adoption.reason);
    }
    co_return adoption;
}

} // namespace tavoni

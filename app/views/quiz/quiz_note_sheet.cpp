/*
 * Opens the note sheet as a modal and turns the value it closes with into an optional call of
 * openFullNotes. The returned future completes after that call, not merely after the sheet has
 * closed.
 */
#include "app/views/quiz/quiz_note_sheet.h"

#include "app/core/text/markdown_prep.h"
#include "app/widgets/modal_host.h"
#include "platform/async/spawn.h"

namespace tavoni {

namespace {

const QString quizNoteSheetTag = QStringLiteral("[QuizNoteSheet] ");
/// What the sheet closes with when its button asks for the full notes.
const QString openFullNotesValue = QStringLiteral("openFullNotes");

// Both arguments are taken by value because the coroutine goes on after showQuizNoteSheet has
// returned.
QCoro::Task<void> runAfterClose(async::Future<QVariant> sheet, std::function<void()> openFullNotes)
{
    const QVariant closedWith = co_await sheet;
    // A sheet closed with no value gives an empty string here, so nothing is run.
    if (closedWith.toString() == openFullNotesValue && openFullNotes)
        openFullNotes();
}

} // namespace

QString quizNoteSheetHeading(const std::optional<QString> &heading)
{
    return heading ? stripTitleEmoji(*heading).trimmed() : QString();
}

async::Future<void> showQuizNoteSheet(QQuickItem *context, const QString &markdown,
    const std::optional<QString> &heading, std::function<void()> openFullNotes)
{
    async::Future<QVariant> sheet = ModalHost::openAt(context, QStringLiteral("views/quiz/QuizNoteSheet.qml"),
        {
            { QStringLiteral("markdown"), markdown },
            { QStringLiteral("heading"), quizNoteSheetHeading(heading) },
        });
    return async::toFuture(runAfterClose(sheet, std::move(openFullNotes)));
}

} // namespace tavoni

/*
 * Holds the state of an open note editor page and turns its buttons and editor signals into flows
 * that save, restore or leave. `start` fixes the arguments, the parts and the editing base, from
 * which `rebuildEditor` makes the major's editor; a conflict later swaps the base through
 * `replaceBase` and builds the editor again. The busy and unsaved-changes flags together decide
 * whether a back attempt is blocked. The open flag, set by `start` and cleared by `close`, tells a
 * flow after its wait whether it may still touch the page.
 */
#include "app/views/detail/note_edit/note_edit_page_controller.h"

#include "app/services/note_edit/note_edit_backend.h"
#include "app/shell/snack_bar_host.h"
#include "app/views/detail/note_edit/note_edit_guard.h"
#include "app/views/detail/note_edit/note_major_editor_model.h"
#include "app/widgets/screen_dialogs.h"
#include "platform/async/guard.h"
#include "platform/async/spawn.h"
#include "platform/router/route_page.h"
#include "platform/router/router.h"
#include "platform/state/container.h"
#include "platform/state/provider_handle.h"

#include <QQuickItem>

namespace tavoni {

namespace {

const QString noteEditPageControllerTag = QStringLiteral("[NoteEditor] ");

/// The parts of a page made by QML: the run's note editing, questions over the page and its snack bars, and a pop
/// of its own route only while that route is the top one.
NoteEditPageParts partsOnScreen(NoteEditPageController &page, router::RoutePage *route)
{
    // Without a run the backend stays null, and the flows that need it then end at once.
    state::Container *run = state::containerServing(&page);
    auto *item = qobject_cast<QQuickItem *>(page.parent());
    // The functions below are stored and may be called after the item or route is destroyed, so
    // they hold guarded pointers and check them on each call.
    const QPointer<QQuickItem> screen(item);
    const QPointer<router::RoutePage> own(route);
    return NoteEditPageParts {
        .backend = run ? run->read(noteEditBackendProvider)->get() : nullptr,
        .dialogs = item ? new ModalScreenDialogs(item, &page) : nullptr,
        .show =
            [screen](const QString &message, bool success) {
                SnackBarHost *host = screen ? SnackBarHost::of(screen.data()) : nullptr;
                if (!host)
                    return;
                SnackBarHost::Bar bar;
                bar.kind = success ? SnackBarHost::Kind::Success : SnackBarHost::Kind::Error;
                bar.message = message;
                bar.duration = std::chrono::seconds(4);
                host->show(std::move(bar));
            },
        .close =
            [own] {
                // Were another route on top, a pop would take that one away instead of this page.
                if (own && own->isCurrent() && own->router())
                    own->router()->pop();
            },
    };
}

} // namespace

NoteEditPageController::NoteEditPageController(QObject *parent)
    : QObject(parent)
{
}

NoteEditPageController::~NoteEditPageController() = default;

router::RoutePage *NoteEditPageController::route() const
{
    return m_route;
}

// Only stores the route; the editor starts in `componentComplete`, when QML has set the page's
// properties.
void NoteEditPageController::setRoute(router::RoutePage *route)
{
    if (route == m_route)
        return;
    m_route = route;
    Q_EMIT startedChanged();
}

void NoteEditPageController::componentComplete()
{
    async::guard(noteEditPageControllerTag, [&] {
        // Without arguments of the right type the page never starts: it stays closed, and its
        // flows do nothing.
        if (!m_route || !m_route->extra().canConvert<NoteEditPageArgs>())
            return;
        start(m_route->extra().value<NoteEditPageArgs>(), partsOnScreen(*this, m_route));
    });
}

void NoteEditPageController::start(NoteEditPageArgs args, NoteEditPageParts parts)
{
    m_args = std::move(args);
    m_parts = std::move(parts);
    // A study document leaves both the body and the block empty. The empty block is what later
    // marks the page as at-a-glance: `glance`, `canRestore` and `rebuildEditor` all test it.
    m_base = NoteEditBase {
        .notesMarkdown = m_args.studyDoc ? std::nullopt : std::optional(m_args.notesMarkdown),
        .boxes = m_args.boxes,
        .block = m_args.studyDoc ? std::nullopt : std::optional(m_args.majorBlock),
        .boxMarkdown = m_args.boxMarkdown,
        .studyDoc = m_args.studyDoc,
        .stamp = m_args.baseUpdatedAt.value_or(time::Instant {}),
    };
    // Flags and editor are in place before the signals go out, so a binding that reads `glance` or
    // `majorEditor` in response sees the finished state.
    m_started = true;
    m_open = true;
    rebuildEditor();
    Q_EMIT startedChanged();
    Q_EMIT generationChanged();
    Q_EMIT canRestoreChanged();
    // Only a major can be restored, so the at-a-glance text loads no unedited version.
    if (m_base.block)
        async::spawn(loadOriginal(this), noteEditPageControllerTag);
}

QString NoteEditPageController::studyMarkdown() const
{
    return m_base.studyDoc ? m_base.studyDoc->lines.join(u'\n') : QString();
}

bool NoteEditPageController::canRestore() const
{
    if (!m_uneditedMarkdown || !m_base.block)
        return false;
    // In box scope, the unedited boxes are first reduced to the text belonging to this major, then
    // compared with the base's box text. Otherwise the whole bodies are handed over with the
    // major's index. Both compare the base, not what is being typed.
    if (m_args.scope == NoteEditScope::box) {
        return NoteEditService::boxDiffersFromOriginal(
            m_base.boxMarkdown, NoteEditService::boxMdForMajor(m_uneditedBoxes, m_args.majorStarts, m_args.majorIndex));
    }
    return NoteEditService::bodyDiffersFromOriginal(
        m_base.notesMarkdown.value_or(QString()), m_args.majorIndex, *m_uneditedMarkdown);
}

void NoteEditPageController::saveStudyCheck(const QString &text)
{
    async::guard(noteEditPageControllerTag, [&] { async::spawn(saveGlance(text), noteEditPageControllerTag); });
}

void NoteEditPageController::restore()
{
    async::guard(noteEditPageControllerTag, [&] { async::spawn(restoreOriginal(), noteEditPageControllerTag); });
}

void NoteEditPageController::leave()
{
    async::guard(noteEditPageControllerTag, [&] { async::spawn(tryLeave(), noteEditPageControllerTag); });
}

void NoteEditPageController::setHasChanges(bool changes)
{
    async::guard(noteEditPageControllerTag, [&] {
        if (changes == m_hasChanges)
            return;
        // Taken before the change because `blocksPop` joins two flags: while the page is busy, a
        // change from false to true here leaves it true, and no `blocksPopChanged` is sent.
        const bool blocked = blocksPop();
        m_hasChanges = changes;
        Q_EMIT hasChangesChanged();
        if (blocked != blocksPop())
            Q_EMIT blocksPopChanged();
    });
}

void NoteEditPageController::setBusy(bool busy)
{
    if (busy == m_busy)
        return;
    const bool blocked = blocksPop();
    m_busy = busy;
    Q_EMIT busyChanged();
    if (blocked != blocksPop())
        Q_EMIT blocksPopChanged();
}

// Base, number and editor all change before the first signal, so listeners to `generationChanged`
// never pair the new number with the old editor. `hasChanges` is left as it was.
void NoteEditPageController::replaceBase(NoteEditBase base)
{
    m_base = std::move(base);
    ++m_generation;
    rebuildEditor();
    Q_EMIT generationChanged();
    Q_EMIT canRestoreChanged();
}

void NoteEditPageController::rebuildEditor()
{
    // The old editor goes with its fields and flags; the new one starts from the base and reports nothing until
    // its first change, so the page keeps what it last heard.
    if (m_majorEditor)
        m_majorEditor->deleteLater();
    // Cleared by hand, since the deletion waits for the event loop and the pointer would name the
    // old editor until then. For an at-a-glance base it stays null.
    m_majorEditor = nullptr;
    if (!m_base.block)
        return;
    m_majorEditor
        = new NoteMajorEditorModel(m_args.scope, *m_base.block, m_base.boxMarkdown, m_base.draftAttached, this);
    connect(m_majorEditor, &NoteMajorEditorModel::dirtyChanged, this,
        async::guarded(noteEditPageControllerTag, this, &NoteEditPageController::setHasChanges));
    connect(m_majorEditor, &NoteMajorEditorModel::cancelRequested, this,
        async::guarded(noteEditPageControllerTag, this, &NoteEditPageController::leave));
    connect(m_majorEditor, &NoteMajorEditorModel::refused, this,
        async::guarded(noteEditPageControllerTag, [this](const QString &message) { show(message, false); }));
    connect(m_majorEditor, &NoteMajorEditorModel::saveRequested, this,
        async::guarded(
            noteEditPageControllerTag, [this](const MajorBlock &block, const std::optional<QString> &boxText) {
                // `saveMajor` takes both values by copy, so the signal's references need not
                // outlive the flow's first wait.
                async::spawn(saveMajor(block, boxText), noteEditPageControllerTag);
            }));
}

void NoteEditPageController::show(const QString &message, bool success) const
{
    if (m_parts.show)
        m_parts.show(message, success);
}

void NoteEditPageController::close()
{
    if (!m_open)
        return;
    // Cleared before the page is taken away, so a flow still waiting finds it closed, and a second
    // call returns above without popping again.
    m_open = false;
    if (m_parts.close)
        m_parts.close();
}

} // namespace tavoni

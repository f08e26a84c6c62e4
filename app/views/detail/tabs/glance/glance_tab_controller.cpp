#include "app/views/detail/tabs/glance/glance_tab_controller.h"

#include "app/models/lecture_actions.h"
#include "app/models/notes/study_check_edit_service.h"
#include "app/providers/notes/notes_data.h"
#include "app/services/study/study_services.h"
#include "app/views/detail/tabs/tab_top_glide.h"
#include "platform/async/guard.h"
#include "platform/async/spawn.h"
#include "platform/state/container.h"
#include "platform/state/provider_handle.h"

#include <qcoro/qcorotask.h>

#include <utility>

namespace tavoni {

namespace {

const QString glanceTabControllerTag = QStringLiteral("[GlanceTab] ");

/// The editor's arguments for the at-a-glance text of a lecture: its text taken apart, the notes' stamp as the base,
/// no majors or boxes.
NoteEditPageArgs glanceEditorPage(
    const QString &lectureId, bool isYoutube, const QString &summaryMarkdown, std::optional<time::Instant> stamp)
{
    return NoteEditPageArgs {
        .lectureId = lectureId,
        .isYoutube = isYoutube,
        .title = QStringLiteral("한눈에 고치기"),
        .scope = NoteEditScope::body,
        .baseUpdatedAt = stamp,
        .studyDoc = StudyCheckEditService::split(summaryMarkdown),
    };
}

/// Opens the note editor on the at-a-glance text when the notes may be edited now, and ends when the editor closes.
/// Ends without opening anything when editing is refused (the refusal tells the user itself) or `context` went away
/// meanwhile.
QCoro::Task<void> openGlanceEditor(QPointer<QObject> context, NoteEditPageArgs page)
{
    state::Container *run = context ? state::containerServing(context.data()) : nullptr;
    if (!run)
        co_return;
    StudyServices *study = run->read(studyServicesProvider)->get();
    QCoro::Task<bool> asking = study->ensureNoteEditable(context, page.lectureId);
    const bool editable = co_await std::move(asking);
    // The tab, and with it the run, may have gone while the answer came.
    run = context ? state::containerServing(context.data()) : nullptr;
    if (!editable || !run)
        co_return;
    study = run->read(studyServicesProvider)->get();
    QCoro::Task<void> editing = study->openNoteEditor(context, std::move(page));
    // The saved text comes back through the notes.
    co_await std::move(editing);
}

} // namespace

GlanceTabController::GlanceTabController(QObject *parent)
    : ReadingTabController(ListUse::none, parent)
{
}

GlanceTabController::~GlanceTabController()
{
    dropConnections();
}

void GlanceTabController::setActive(bool active)
{
    async::guard(glanceTabControllerTag, [&] {
        if (active == m_active)
            return;
        const bool wasEligible = openedEligible();
        m_active = active;
        Q_EMIT isActiveChanged();
        if (openedEligible() != wasEligible)
            Q_EMIT openedEligibleChanged();
    });
}

bool GlanceTabController::canEdit() const
{
    return m_body == GlanceBody::summary && m_notes->notesUpdatedAt && LectureActions::canManage(m_lectureId);
}

void GlanceTabController::attach(state::Container &)
{
    listenLecture();
}

void GlanceTabController::listenLecture()
{
    m_notes.reset();
    // Invalidated notes come as a new notifier: listen to that one, keeping the summary shown meanwhile.
    m_notesData = m_run && !m_lectureId.isEmpty() ? lectureListener(lectureNotesProvider)
                                                  : state::Listener<LectureNotesNotifier> {};
    connectAll();
}

void GlanceTabController::connectAll()
{
    dropConnections();
    if (LectureNotesNotifier *notes = m_notesData.get())
        keep(connect(notes, &ResultLoadState::changed, this,
            async::guarded(glanceTabControllerTag, this, &GlanceTabController::rebuild)));
    rebuild();
}

void GlanceTabController::rebuild()
{
    LectureNotesNotifier *notes = m_notesData.get();
    // The summary stays on screen while the notes load again.
    if (notes && !notes->loading())
        m_notes = notes->value();

    GlanceBody body = GlanceBody::loading;
    if (!notes || (notes->loading() && !m_notes))
        body = GlanceBody::loading;
    else if (notes->failed())
        body = GlanceBody::failed;
    else if (!m_notes)
        body = GlanceBody::empty;
    else
        body = GlanceBody::summary;

    const bool wasEligible = openedEligible();
    const GlanceBody bodyBefore = std::exchange(m_body, body);
    if (body != bodyBefore)
        Q_EMIT bodyChanged();
    if (const QString summary = summaryMarkdown(); summary != m_shownSummary) {
        m_shownSummary = summary;
        Q_EMIT summaryMarkdownChanged();
    }
    if (const bool editable = canEdit(); editable != m_shownCanEdit) {
        m_shownCanEdit = editable;
        Q_EMIT canEditChanged();
    }
    if (openedEligible() != wasEligible)
        Q_EMIT openedEligibleChanged();
}

void GlanceTabController::retry()
{
    async::guard(glanceTabControllerTag, [&] {
        if (m_notesData)
            m_notesData.invalidate();
    });
}

void GlanceTabController::edit()
{
    async::guard(glanceTabControllerTag, [&] {
        if (!canEdit())
            return;
        async::spawn(openGlanceEditor(this,
                         glanceEditorPage(m_lectureId, m_youtube, m_notes->summaryMarkdown, m_notes->notesUpdatedAt)),
            QStringLiteral("[GlanceTab] edit: "));
    });
}

void GlanceTabController::goToTop()
{
    async::guard(glanceTabControllerTag, [&] {
        if (m_tab)
            TabTopGlide::glideToTop(m_tab);
    });
}

} // namespace tavoni

/*
 * Gathers a lecture's sections tree, completion, notes and boxes from the providers and hands them
 * to a TocModel and a TocButton. follow() subscribes to the four providers for one lecture,
 * connectAll() ties their load signals to changed(), and changed() runs handOn(), which pushes a
 * full snapshot into whichever targets are set. Id, model and button can be set in any order:
 * before componentComplete() they are just stored, and the first follow() delivers everything.
 */
#include "app/views/detail/toc/toc_sources.h"

#include "app/providers/lecture_completed_provider.h"
#include "app/providers/notes/notes_data.h"
#include "app/providers/script/script_data.h"
#include "app/services/library/result_data_service.h"
#include "app/views/detail/toc/toc_button.h"
#include "app/views/detail/toc/toc_model.h"
#include "platform/async/guard.h"
#include "platform/state/container.h"
#include "platform/state/provider_handle.h"
#include "platform/state/service.h"

namespace tavoni {

namespace {

const QString tocSourcesTag = QStringLiteral("[TocSources] ");

} // namespace

TocSources::TocSources(QObject *parent)
    : QObject(parent)
{
    connect(this, &TocSources::changed, this, async::guarded(tocSourcesTag, this, &TocSources::handOn));
}

void TocSources::setLectureId(const QString &lectureId)
{
    async::guard(tocSourcesTag, [&] {
        if (lectureId == m_lectureId)
            return;
        // Without a container the id is kept for componentComplete(). With one, the new lecture's
        // data is handed on before lectureIdChanged goes out.
        m_lectureId = lectureId;
        if (m_run)
            follow(*m_run, lectureId);
        Q_EMIT lectureIdChanged();
    });
}

void TocSources::setModel(TocModel *model)
{
    async::guard(tocSourcesTag, [&] {
        m_model = model;
        Q_EMIT targetsChanged();
        // Fills a target that is set after the data has arrived, when no further changed() may
        // come.
        handOn();
    });
}

void TocSources::setButton(TocButton *button)
{
    async::guard(tocSourcesTag, [&] {
        m_button = button;
        Q_EMIT targetsChanged();
        handOn();
    });
}

void TocSources::componentComplete()
{
    async::guard(tocSourcesTag, [&] {
        if (state::Container *run = state::containerServing(this))
            follow(*run, m_lectureId);
    });
}

void TocSources::handOn()
{
    // Before a container is found there is nothing to pass on, and the targets keep their own
    // initial state.
    if (!m_run)
        return;
    if (m_model) {
        m_model->setMajors(majorsState(), majors());
        m_model->setCompleted(completed());
        m_model->setNotes(notes());
        m_model->setBoxes(boxesState(), boxes());
        m_model->setBoxesLoadFailed(boxesLoadFailed());
    }
    if (m_button) {
        // The button draws no rows, so the state of the tree and the completion are enough for it.
        m_button->setMajors(majorsState());
        m_button->setCompleted(completed());
    }
}

TocSources::~TocSources()
{
    for (const QMetaObject::Connection &connection : m_connections)
        disconnect(connection);
}

void TocSources::follow(state::Container &run, const QString &lectureId)
{
    m_run = &run;
    m_lectureId = lectureId;
    // Dropping the listeners makes majorsState() report a running load without a value, so the
    // model ends up with no rows and the button with an unknown tree. connectAll() still has to
    // run, as its changed() is what tells the targets.
    if (lectureId.isEmpty()) {
        m_majors = {};
        m_completed = {};
        m_notes = {};
        m_boxes = {};
        connectAll();
        return;
    }
    // An invalidated provider comes back as a new instance: the listeners follow it, the connections are made again.
    const auto again = [self = QPointer<TocSources>(this)] {
        // The callback is held by the subscriptions, so it goes through a QPointer and does
        // nothing once this object is gone.
        if (self)
            self->connectAll();
    };
    m_majors = run.listen(majorsDataProvider, lectureId, again);
    m_completed = run.listen(lectureCompletedProvider, lectureId, again);
    m_notes = run.listen(lectureNotesProvider, lectureId, again);
    m_boxes = run.listen(boxesDataProvider, lectureId, again);
    // Waits until all four listeners belong to the new lecture; an earlier call would hand on a
    // mix of two lectures.
    connectAll();
}

void TocSources::connectAll()
{
    // One replaced provider brings all connections here. If just the notes are new, the majors'
    // instance is still the same, and without this it would end up connected twice and send
    // changed() twice per change.
    for (const QMetaObject::Connection &connection : m_connections)
        disconnect(connection);
    m_connections.clear();
    for (ResultLoadState *load : { static_cast<ResultLoadState *>(m_majors.get()),
             static_cast<ResultLoadState *>(m_notes.get()), static_cast<ResultLoadState *>(m_boxes.get()) }) {
        // A released listener gives null and is skipped.
        if (load)
            m_connections.push_back(connect(load, &ResultLoadState::changed, this, &TocSources::changed));
    }
    // Sent even if no load reports anything, because a new instance may already hold its value.
    Q_EMIT changed();
}

AsyncListState TocSources::majorsState() const
{
    // No listener reads as a load in progress, which becomes unknown availability rather than an
    // absent tree.
    return m_majors ? asyncListStateOf(*m_majors.get()) : AsyncListState { .loading = true };
}

QList<Major> TocSources::majors() const
{
    // Not loaded and loaded empty both give an empty list here; majorsState() tells them apart.
    return m_majors ? m_majors->value().value_or(QList<Major> {}) : QList<Major> {};
}

bool TocSources::completed() const
{
    // The completion is a value of its notifier; a change comes as a new instance.
    return m_completed && m_completed->completed();
}

std::optional<QString> TocSources::notes() const
{
    if (!m_notes || !m_notes->value())
        return std::nullopt;
    return m_notes->value()->detailedMarkdown;
}

AsyncListState TocSources::boxesState() const
{
    return m_boxes ? asyncListStateOf(*m_boxes.get()) : AsyncListState { .loading = true };
}

std::optional<QList<CoreBox>> TocSources::boxes() const
{
    return m_boxes ? m_boxes->value() : std::nullopt;
}

bool TocSources::boxesLoadFailed() const
{
    // The failure is asked from the service by lecture id, as the held list alone does not show
    // it. The answer is read at each handOn(); nothing here connects to the service.
    ResultDataService *results = m_run ? m_run->read(resultDataServiceProvider)->get() : nullptr;
    return results && results->boxesLoadFailed(m_lectureId);
}

} // namespace tavoni

/*
 * Works out whether a tab bar shows the contents button, keeps its room or leaves it out, and
 * flips the drawer's open flag. The lecture id, shape, sections state and completion come in
 * through setters, the open flag and reading tab from the navigation state, and all of them meet
 * in update(), which derives the face. Until componentComplete() has found a container, a default
 * view state is used and toggle() does nothing.
 */
#include "app/views/detail/toc/toc_button.h"

#include "platform/async/guard.h"
#include "platform/state/container.h"
#include "platform/state/provider_handle.h"

namespace tavoni {

namespace {

const QString tocButtonTag = QStringLiteral("[Toc] ");

} // namespace

TocButton::TocButton(QObject *parent)
    : QObject(parent)
{
    update();
}

TocButton::~TocButton()
{
    // QObject's own destructor would cut this only after the members are gone; a stateChanged sent
    // in between would run update() on destroyed fields.
    disconnect(m_navigationConnection);
}

void TocButton::setLectureId(const QString &lectureId)
{
    async::guard(tocButtonTag, [&] {
        if (m_lectureId == lectureId)
            return;
        m_lectureId = lectureId;
        Q_EMIT lectureIdChanged();
        update();
    });
}

void TocButton::setShapeValue(int shape)
{
    async::guard(tocButtonTag, [&] {
        // Each negative number becomes no shape, so -3 reads back from shapeValue() as -1.
        const std::optional<DetailShape> next = shape < 0 ? std::nullopt : std::optional(DetailShape(shape));
        if (m_shape == next)
            return;
        m_shape = next;
        Q_EMIT shapeChanged();
        update();
    });
}

void TocButton::setLabeled(bool labeled)
{
    if (m_labeled == labeled)
        return;
    m_labeled = labeled;
    Q_EMIT labeledChanged();
}

QString TocButton::label() const
{
    return m_labeled ? QStringLiteral("목차") : QString();
}

void TocButton::setMajors(const AsyncListState &state)
{
    m_majorsState = state;
    update();
}

void TocButton::setCompleted(bool completed)
{
    m_completed = completed;
    update();
}

void TocButton::toggle()
{
    async::guard(tocButtonTag, [&] {
        if (!m_run)
            return;
        NavigationNotifier *navigation = m_run->read(navigationProvider);
        if (open())
            navigation->closeToc(m_lectureId);
        else
            navigation->openToc(m_lectureId);
    });
}

void TocButton::componentComplete()
{
    async::guard(tocButtonTag, [&] {
        if (state::Container *run = state::containerServing(this)) {
            m_run = run;
            followNavigation();
        }
    });
}

void TocButton::followNavigation()
{
    // Runs again whenever the provider hands out a new notifier, so the connection to the previous
    // one has to go first.
    disconnect(m_navigationConnection);
    m_navigation = m_run->listen(navigationProvider, [this] {
        if (m_run)
            followNavigation();
    });
    m_navigationConnection = connect(m_navigation.get(), &NavigationNotifier::stateChanged, this,
        async::guarded(tocButtonTag, this, &TocButton::update));
    update();
}

void TocButton::update()
{
    const LectureViewState view = m_navigation ? m_navigation->state().forLecture(m_lectureId) : LectureViewState();
    const TocButtonFace face = tocButtonFaceOf(view, m_shape, tocAvailabilityOf(m_majorsState, m_completed));
    // A view change that alters neither the face nor the open flag is stored without a signal.
    // Both fields are set before the signal, so handlers read the new values.
    const bool differs = face != m_face || view.tocOpen != m_view.tocOpen;
    m_view = view;
    m_face = face;
    if (differs)
        Q_EMIT changed();
}

} // namespace tavoni

/*
 * Keeps the selection as ids alone and works everything else out from the host's list when asked.
 * Presses, taps and list updates change the ids or the mode, and they share one changed() signal
 * that all the properties notify through. The rename, delete and move go out through the host's
 * run callback.
 */
#include "app/views/dashboard/dashboard_selection.h"

#include "app/models/lecture_actions.h"
#include "platform/async/guard.h"

#include <QSet>

#include <algorithm>

namespace tavoni {

DashboardSelection::DashboardSelection(Host host, QObject *parent)
    : QObject(parent)
    , m_host(std::move(host))
{
}

bool DashboardSelection::manageable() const
{
    return m_ids.isEmpty() || std::any_of(m_ids.begin(), m_ids.end(), &LectureActions::canManage);
}

bool DashboardSelection::renamable() const
{
    return LectureActions::canRenameSelection(lectures());
}

QList<Lecture> DashboardSelection::lectures() const
{
    QList<Lecture> selected;
    for (const Lecture &lecture : m_host.lectures()) {
        // Walking the host's list gives list order: ids c, a over a list a, b, c yield a, c. An id
        // the list does not hold is passed over without an error.
        if (m_ids.contains(lecture.id))
            selected.append(lecture);
    }
    return selected;
}

void DashboardSelection::flip(const QString &lectureId)
{
    // removeOne returns false for an id that was not selected, so no id is held twice.
    if (!m_ids.removeOne(lectureId))
        m_ids.append(lectureId);
    Q_EMIT changed();
}

void DashboardSelection::keepWithin(const QList<Lecture> &all)
{
    if (m_ids.isEmpty())
        return;
    QSet<QString> ids;
    for (const Lecture &lecture : all)
        ids.insert(lecture.id);
    // Signals only if an id was dropped. The mode stays on even when the last id goes.
    if (m_ids.removeIf([&ids](const QString &id) { return !ids.contains(id); }) > 0)
        Q_EMIT changed();
}

void DashboardSelection::longPressLecture(const QString &lectureId)
{
    async::guard(kTag, [&] {
        // While selecting, a long press must not replace the ids gathered so far.
        if (m_active)
            return;
        m_active = true;
        m_ids = { lectureId };
        Q_EMIT changed();
    });
}

void DashboardSelection::toggle()
{
    async::guard(kTag, [&] {
        m_active = !m_active;
        m_ids.clear();
        Q_EMIT changed();
    });
}

void DashboardSelection::end()
{
    async::guard(kTag, [&] {
        if (!m_active && m_ids.isEmpty())
            return;
        m_active = false;
        m_ids.clear();
        Q_EMIT changed();
    });
}

void DashboardSelection::rename()
{
    async::guard(kTag, [&] { runAction(&DashboardActions::renameSelection); });
}

void DashboardSelection::remove()
{
    async::guard(kTag, [&] { runAction(&DashboardActions::deleteSelection); });
}

void DashboardSelection::move()
{
    async::guard(kTag, [&] { runAction(&DashboardActions::moveSelection); });
}

void DashboardSelection::runAction(QCoro::Task<void> (DashboardActions::*method)(DashboardScope))
{
    m_host.run(
        [method](DashboardScope scope, DashboardActions &actions) { return (actions.*method)(std::move(scope)); });
}

} // namespace tavoni

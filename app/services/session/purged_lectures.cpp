/*
 * Keeps a process-wide set of purged lecture ids and announces additions through one shared
 * object. Ids are never removed, so a notifier's answer can only change from false to true, by
 * being rebuilt.
 */
#include "app/services/session/purged_lectures.h"

#include "platform/async/guard.h"

#include <QSet>

namespace tavoni {

namespace {

QSet<QString> &purgedIds()
{
    static QSet<QString> ids;
    return ids;
}

} // namespace

void PurgedLectures::mark(const QString &lectureId)
{
    // Inserted before the signal, because a notifier rebuilt in response reads the set again.
    purgedIds().insert(lectureId);
    Q_EMIT changes()->marked(lectureId);
}

bool PurgedLectures::contains(const QString &lectureId)
{
    return purgedIds().contains(lectureId);
}

PurgedLectures *PurgedLectures::changes()
{
    static PurgedLectures instance;
    return &instance;
}

PurgedLectureNotifier::PurgedLectureNotifier(state::Ref ref, QString lectureId)
    : m_purged(PurgedLectures::contains(lectureId))
{
    // A purged lecture stays purged, so there is nothing left to listen for.
    if (m_purged)
        return;
    const QMetaObject::Connection connection = connect(PurgedLectures::changes(), &PurgedLectures::marked, this,
        async::guarded(QStringLiteral("[session] "), [ref, lectureId](const QString &marked) mutable {
            if (marked == lectureId)
                ref.invalidateSelf();
        }));
    // Keeps a later mark from invalidating through the ref of an instance already disposed.
    ref.onDispose([connection] { QObject::disconnect(connection); });
}

const state::Family<PurgedLectureNotifier, QString> purgedLectureProvider { QStringLiteral("purgedLecture"),
    state::Lifetime::AutoDispose,
    [](state::Ref &ref, const QString &lectureId) { return new PurgedLectureNotifier(ref, lectureId); } };

} // namespace tavoni

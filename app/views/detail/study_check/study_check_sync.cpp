/*
 * Keeps the ticks on screen in step with the device copy of one lecture. Completion starts a
 * restore from the queue, and once that ends opened() saves the waiting taps, starts watching the
 * copy and asks for the server's state. A tap shows at once and is saved afterwards; whatever the
 * copy then reports replaces the shown set. m_opened decides whether a tap is saved directly or
 * waits in m_pending.
 */
#include "app/views/detail/study_check/study_check_sync.h"

#include "app/models/sample_lecture_id.h"
#include "app/services/library/study_check_repository.h"
#include "app/services/session/refresh_guard.h"
#include "app/services/study/study_services.h"
#include "platform/async/guard.h"
#include "platform/async/spawn.h"
#include "platform/state/provider_handle.h"

#include <algorithm>

namespace tavoni {

namespace {

const QString studyCheckSyncTag = QStringLiteral("[study-check-sync] ");

} // namespace

/// The asynchronous steps, each checking after its waits that the element is still there.
struct StudyCheckSyncSteps
{
    // The element may be destroyed during the wait, which turns self null. The services pointer
    // has no such check and is therefore used only before the wait.
    static QCoro::Task<void> open(QPointer<StudyCheckSync> self, StudyServices *services, QString lectureId)
    {
        QCoro::Task<void> restoring = services->restoreStudyCheckFromQueue(lectureId);
        co_await std::move(restoring);
        if (self)
            self->opened();
    }

    // The map carries the state each item was tapped into, not a flip: { 3: true } means item 3 is
    // now ticked.
    static QCoro::Task<void> save(QPointer<StudyCheckSync> self, StudyServices *services, QString lectureId,
        QMap<qint64, bool> toggles, std::optional<QString> userId)
    {
        QCoro::Task<bool> saving = services->saveStudyCheck(lectureId, toggles, userId);
        const bool saved = co_await std::move(saving);
        // A tick the copy did not take is taken back on the screen.
        if (!saved && self)
            self->redrawFromCopy();
    }
};

StudyCheckSync::StudyCheckSync(QObject *parent)
    : QObject(parent)
{
}

StudyCheckSync::~StudyCheckSync() = default;

void StudyCheckSync::setLectureId(const QString &lectureId)
{
    // The restore, the watch and every save use this id, so it must not change once completion has
    // begun.
    if (m_started || lectureId == m_lectureId)
        return;
    m_lectureId = lectureId;
    Q_EMIT lectureIdChanged();
}

QList<int> StudyCheckSync::checked() const
{
    // A QSet has no order of its own: {4, 0, 2} is handed out as 0, 2, 4.
    QList<int> sorted(m_checked.begin(), m_checked.end());
    std::sort(sorted.begin(), sorted.end());
    return sorted;
}

bool StudyCheckSync::isSample() const
{
    return isSampleLectureId(m_lectureId);
}

void StudyCheckSync::componentComplete()
{
    async::guard(studyCheckSyncTag, [&] {
        // Set ahead of the early returns below, so the lecture id is fixed for the sample and
        // without services too.
        m_started = true;
        if (isSample()) {
            m_opened = true;
            return;
        }
        // Services handed in beforehand win over those of the container.
        if (!m_services) {
            if (state::Container *run = state::containerServing(this))
                m_services = run->read(studyServicesProvider)->get();
        }
        if (!m_services || m_lectureId.isEmpty())
            return;
        async::spawn(StudyCheckSyncSteps::open(this, m_services, m_lectureId), studyCheckSyncTag);
    });
}

void StudyCheckSync::opened()
{
    m_opened = true;
    if (!m_pending.isEmpty()) {
        // Both fields are emptied before the save starts, so the waiting taps go out once.
        // m_opened is already true, so later taps take the direct way.
        const QMap<qint64, bool> toggles = std::exchange(m_pending, {});
        const std::optional<QString> userId = std::exchange(m_pendingUserId, std::nullopt);
        async::spawn(StudyCheckSyncSteps::save(this, m_services, m_lectureId, toggles, userId), studyCheckSyncTag);
    }
    // A missing value is taken as no ticks at all, which clears the screen instead of keeping the
    // old set.
    m_watch = StudyCheckRepository().watch(m_lectureId, this,
        [this](const std::optional<StudyCheckValue> &value) { takeCopy(value ? value->indices : QList<qint64>()); });
    async::spawn(m_services->refreshStudyCheckFromServer(m_lectureId, false, true), studyCheckSyncTag);
}

void StudyCheckSync::takeCopy(const QList<qint64> &indices)
{
    m_copy = indices;
    redrawFromCopy();
}

void StudyCheckSync::redrawFromCopy()
{
    QSet<int> fromCopy;
    for (qint64 index : m_copy)
        fromCopy.insert(int(index));
    replaceChecked(fromCopy);
}

// Every change of the ticked set passes through here. The comparison keeps quiet when the copy
// merely reports back a tap that is already shown.
void StudyCheckSync::replaceChecked(QSet<int> checked)
{
    if (checked == m_checked)
        return;
    m_checked = std::move(checked);
    Q_EMIT checkedChanged();
}

void StudyCheckSync::toggleChecked(int index)
{
    async::guard(studyCheckSyncTag, [&] {
        // Read before the set changes: this is the state the tap leads to, and the one that is
        // saved.
        const bool ticked = !m_checked.contains(index);
        QSet<int> next = m_checked;
        if (ticked)
            next.insert(index);
        else
            next.remove(index);
        replaceChecked(next);
        if (isSample() || !m_services)
            return;
        const std::optional<QString> userId = RefreshGuard::currentAccountId();
        if (m_opened) {
            async::spawn(StudyCheckSyncSteps::save(this, m_services, m_lectureId, { { index, ticked } }, userId),
                studyCheckSyncTag);
            return;
        }
        // Only the first waiting tap notes the account; later ones join it.
        if (m_pending.isEmpty())
            m_pendingUserId = userId;
        // A second tap on the same item overwrites its entry: tapping unticked item 3 twice leaves
        // { 3: false }, the last state only.
        m_pending.insert(index, ticked);
    });
}

void StudyCheckSync::setShown(bool shown)
{
    async::guard(studyCheckSyncTag, [&] {
        // Needs an earlier call with false, so the first call with true is not a return. For true,
        // false, true only the third call refreshes, as opened() already reads the server's state
        // once.
        const bool cameBack = m_wasShown.has_value() && !*m_wasShown && shown;
        m_wasShown = shown;
        if (m_shown != shown) {
            m_shown = shown;
            Q_EMIT shownChanged();
        }
        if (cameBack && m_opened && !isSample() && m_services)
            async::spawn(m_services->refreshStudyCheckFromServer(m_lectureId, false, true), studyCheckSyncTag);
    });
}

} // namespace tavoni

#include "app/startup/app_study_services.h"

#include "app/models/sample_lecture_id.h"
#include "app/services/library/account_file_cleanup.h"
#include "app/services/library/study_check_queue_bridge.h"
#include "app/services/study/edit_write_gate.h"
#include "app/shell/connectivity_client.h"
#include "app/shell/error_presenter.h"
#include "app/views/detail/export/export_picker.h"
#include "platform/state/provider_handle.h"

#include <QQuickItem>

#include <algorithm>

namespace tavoni {

AppStudyServices::AppStudyServices(Parts parts)
    : m_parts(parts)
{
}

QCoro::Task<void> AppStudyServices::clearSharedFiles(std::optional<QString> ownerUserId)
{
    return m_parts.accountFiles.clearSharedExports(std::move(ownerUserId));
}

QCoro::Task<void> AppStudyServices::retryPendingSharedFiles()
{
    return m_parts.accountFiles.retrySharedExports();
}

QCoro::Task<void> AppStudyServices::runInEditWriteGate(QString key, std::function<QCoro::Task<void>()> body)
{
    QCoro::Task<void> turn = m_parts.gate.run<void>(std::move(key), std::move(body));
    co_await std::move(turn);
}

QCoro::Task<bool> AppStudyServices::saveStudyCheck(
    QString lectureId, QMap<qint64, bool> toggles, std::optional<QString> userId)
{
    return m_parts.bridge.save(std::move(lectureId), std::move(toggles), std::move(userId));
}

QCoro::Task<void> AppStudyServices::refreshStudyCheckFromServer(QString lectureId, bool overwrite, bool wakeQueue)
{
    return m_parts.bridge.refresh(std::move(lectureId), overwrite, wakeQueue);
}

QCoro::Task<void> AppStudyServices::restoreStudyCheckFromQueue(QString lectureId)
{
    return m_parts.bridge.restore(std::move(lectureId));
}

qint64 AppStudyServices::studyCheckToggleSequence() const
{
    return m_parts.bridge.localEdits().toggleClock();
}

bool AppStudyServices::allowsServerSnapshot(
    QString lectureId, qint64 sequence, bool writeQueued, std::optional<qint64> epoch) const
{
    return m_parts.bridge.localEdits().allowsServerSnapshot(lectureId, sequence, writeQueued, epoch);
}

void AppStudyServices::installStudyCheckQueueBridge()
{
    m_parts.bridge.install();
}

void AppStudyServices::uninstallStudyCheckQueueBridge()
{
    m_parts.bridge.uninstall();
}

QCoro::Task<bool> AppStudyServices::ensureNoteEditable(QPointer<QObject> context, QString lectureId)
{
    if (isSampleLectureId(lectureId))
        co_return false;
    state::Container *run = context ? state::containerServing(context.data()) : nullptr;
    QPointer<ConnectivityClient> client = run ? run->read(connectivityClientProvider)->get() : nullptr;
    if (!client)
        co_return true;
    ConnectivityResults results;
    try {
        QCoro::Task<ConnectivityResults> checking = client->checkConnectivity();
        results = co_await std::move(checking);
    } catch (const std::exception &) {
        // A platform that cannot tell is no reason to keep the user from their notes.
        co_return true;
    }
    const bool offline = !results.isEmpty() && std::all_of(results.begin(), results.end(), [](ConnectivityResult r) {
        return r == ConnectivityResult::none;
    });
    if (!offline)
        co_return true;
    ErrorPresenter::show(context.data(), QStringLiteral("노트를 고치려면 인터넷 연결이 필요해요"));
    co_return false;
}

QCoro::Task<void> AppStudyServices::openNoteEditor(QPointer<QObject>, NoteEditPageArgs)
{
    co_return;
}

QCoro::Task<void> AppStudyServices::showExportPicker(QPointer<QObject> context, Lecture lecture, std::optional<QRectF>)
{
    return showExportPickerOver(qobject_cast<QQuickItem *>(context.data()), std::move(lecture));
}

} // namespace tavoni

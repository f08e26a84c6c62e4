#pragma once

#include "app/models/lecture.h"

#include <qcoro/qcorotask.h>

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

namespace tavoni {

class JitteredTicker;
struct DashboardScreenParts;

/// Keeps the dashboard's lecture list fresh while the screen lives: the ticker that syncs while lectures are in
/// flight, an upload runs or has just ended, or a change on the server is waiting; the results of finished lectures
/// fetched ahead; the sync after an upload is done; the pull to refresh and the retry of a failed list.
class DashboardListUpkeep : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the dashboard's controller")
    /// A pull to refresh runs.
    Q_PROPERTY(bool refreshing READ refreshing NOTIFY refreshingChanged)

public:
    explicit DashboardListUpkeep(QObject *parent = nullptr);
    ~DashboardListUpkeep() override;

    /// Starts with the screen's parts, which outlive it; until then it leaves the list alone.
    void start(const DashboardScreenParts &parts);
    bool refreshing() const { return m_refreshing; }

    /// A new lecture list; the finished results it lacks are fetched ahead.
    void setLectures(bool hasValue, QList<Lecture> all);
    /// The upload state's phase, "" when there is none.
    void setUploadPhase(const QString &phase);
    /// True when the lecture is in flight (not importing or preparing) for more than an hour.
    static bool lectureLooksStuck(const Lecture &lecture);

    /// One turn of the list ticker; a turn that finds another running does nothing.
    QCoro::Task<void> listTick();
    QCoro::Task<void> prefetchResult(QString lectureId);

    Q_INVOKABLE void refresh();
    /// The failed list's retry: a forced sync.
    Q_INVOKABLE void retryList();

Q_SIGNALS:
    void refreshingChanged();

private:
    static inline const QString kTag = QStringLiteral("[Dashboard] ");

    void spawnStarted(const std::function<QCoro::Task<void>()> &step);
    QCoro::Task<void> runRefresh();

    const DashboardScreenParts *m_parts = nullptr;
    bool m_hasValue = false;
    QList<Lecture> m_all;
    QString m_uploadPhase;
    bool m_hadActiveUploadWork = false;
    bool m_tickRunning = false;
    std::unique_ptr<JitteredTicker> m_ticker;
    QSet<QString> m_prefetchingIds;
    bool m_refreshing = false;
};

} // namespace tavoni

#include "app/services/upload/upload_records.h"

#include <QDateTime>

namespace tavoni {

QString PendingRecordingEntity::displayTitle() const
{
    const QString trimmed = title.value_or(QString()).trimmed();
    if (!trimmed.isEmpty())
        return trimmed;
    const QDateTime started = QDateTime::fromMSecsSinceEpoch(startedAt.millis()).toLocalTime();
    return QStringLiteral("저장된 녹음 ") + started.toString(QStringLiteral("MM/dd HH:mm"));
}

} // namespace tavoni

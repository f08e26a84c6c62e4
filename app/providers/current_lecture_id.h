#pragma once

#include "platform/state/provider.h"
#include "platform/state/ref.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace tavoni {

/// The lecture the dashboard opened last: set to a completed lecture's id just before its detail page opens. Empty
/// until then.
class CurrentLectureIdNotifier : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the provider container")
    Q_PROPERTY(QString lectureId READ lectureId WRITE set NOTIFY lectureIdChanged)

public:
    QString lectureId() const { return m_lectureId; }
    void set(const QString &lectureId);

Q_SIGNALS:
    void lectureIdChanged();

private:
    QString m_lectureId;
};

/// Kept for the run.
extern const state::Provider<CurrentLectureIdNotifier> currentLectureIdProvider;

} // namespace tavoni

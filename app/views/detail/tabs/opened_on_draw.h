#pragma once

#include "app/services/library/lecture_opened_service.h"

#include <QJSValue>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace tavoni {

class FrameScheduler;

/// Wraps a reading tab or a book screen and records that its lecture was opened once the lecture has really been
/// drawn: after the frame that showed it eligible, never for a tab that was only built behind another one.
class OpenedOnDraw : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    /// The lecture or book; another id counts afresh.
    Q_PROPERTY(QString lectureId READ lectureId WRITE setLectureId NOTIFY lectureIdChanged)
    /// Whether the wrapped content is the one on screen with its notes loaded.
    Q_PROPERTY(bool eligible READ eligible WRITE setEligible NOTIFY eligibleChanged)
    /// Optional: asked right before recording; false records nothing (a book screen records once for all its tabs).
    Q_PROPERTY(QJSValue claim READ claim WRITE setClaim NOTIFY claimChanged)

public:
    explicit OpenedOnDraw(QQuickItem *parent = nullptr);

    QString lectureId() const { return m_lectureId; }
    void setLectureId(const QString &lectureId);
    bool eligible() const { return m_eligible; }
    void setEligible(bool eligible);
    QJSValue claim() const { return m_claim; }
    void setClaim(const QJSValue &claim);

    /// The frames and the recorder, for a wrapper made outside a run (tests); a wrapper in a run finds both itself.
    void use(FrameScheduler &frames, LectureOpenedRecorder recorder);

Q_SIGNALS:
    void lectureIdChanged();
    void eligibleChanged();
    void claimChanged();

protected:
    void componentComplete() override;

private:
    void trySend();
    void afterFrame(const QString &sentId);
    bool claimed();

    QString m_lectureId;
    bool m_eligible = false;
    QJSValue m_claim;
    bool m_sent = false;
    FrameScheduler *m_frames = nullptr;
    LectureOpenedRecorder m_recorder;
};

} // namespace tavoni

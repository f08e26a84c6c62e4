#pragma once

#include "platform/state/subscription.h"

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QQuickItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace tavoni {

class QuizNotifier;

/// Tells, on the quiz pane of a lecture, each answer of that lecture the device could not store (it was still sent
/// or queued). It sits on the pane rather than on the solver, which may be gone by then: the last answer of a
/// queue returns the pane to the collection at once.
class QuizAnswerFailureNotice : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(QString lectureId READ lectureId WRITE setLectureId NOTIFY lectureIdChanged)
    /// The pane the snack bar is shown for.
    Q_PROPERTY(QQuickItem *view READ view WRITE setView NOTIFY viewItemChanged)

public:
    explicit QuizAnswerFailureNotice(QObject *parent = nullptr);
    ~QuizAnswerFailureNotice() override;

    QString lectureId() const { return m_lectureId; }
    void setLectureId(const QString &lectureId);
    QQuickItem *view() const { return m_view; }
    void setView(QQuickItem *view);

    void classBegin() override { }
    void componentComplete() override;

Q_SIGNALS:
    void lectureIdChanged();
    void viewItemChanged();

private:
    void tell(const QString &lectureId);

    QString m_lectureId;
    QPointer<QQuickItem> m_view;
    state::Listener<QuizNotifier> m_quiz;
};

} // namespace tavoni

#pragma once

#include "platform/state/subscription.h"

#include <QObject>
#include <QQmlParserStatus>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace tavoni {

class NavigationNotifier;

/// Which side a lecture's quiz pane shows, read from the lecture's view state: the solver while it is solving, the
/// collection otherwise (also for a lecture without view state).
class QuizPaneState : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(QString lectureId READ lectureId WRITE setLectureId NOTIFY lectureIdChanged)
    Q_PROPERTY(bool solving READ solving NOTIFY solvingChanged)

public:
    explicit QuizPaneState(QObject *parent = nullptr);
    ~QuizPaneState() override;

    QString lectureId() const { return m_lectureId; }
    void setLectureId(const QString &lectureId);
    bool solving() const { return m_solving; }

    void classBegin() override { }
    void componentComplete() override;

Q_SIGNALS:
    void lectureIdChanged();
    void solvingChanged();

private:
    void listen();
    void refresh();

    QString m_lectureId;
    state::Listener<NavigationNotifier> m_navigation;
    bool m_solving = false;
};

} // namespace tavoni

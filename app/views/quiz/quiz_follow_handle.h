#pragma once

#include "platform/state/subscription.h"

#include <QObject>
#include <QQmlParserStatus>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

namespace tavoni {

class QuizNotifier;

/// Follows one lecture at a time through `follow`, which starts following a lecture and answers the function that
/// ends it. A new lecture is followed before the old one is let go; the last one is let go with the switch.
class QuizFollowSwitch
{
public:
    using Follow = std::function<std::function<void()>(const QString &lectureId)>;

    QuizFollowSwitch() = default;
    explicit QuizFollowSwitch(Follow follow);
    ~QuizFollowSwitch();
    QuizFollowSwitch(const QuizFollowSwitch &) = delete;
    QuizFollowSwitch &operator=(const QuizFollowSwitch &) = delete;
    QuizFollowSwitch(QuizFollowSwitch &&) = delete;

    /// Follows `lectureId` (none when empty), then lets the one followed before go.
    void switchTo(const QString &lectureId);

private:
    Follow m_follow;
    std::function<void()> m_stop;
};

/// Keeps the quiz data of the lecture a pane shows followed for as long as it shows it. A new lecture is followed
/// before the old one is let go, so a lecture shown on both sides of the change is never left unfollowed in
/// between; the follow ends with the handle.
class QuizFollowHandle : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(QString lectureId READ lectureId WRITE setLectureId NOTIFY lectureIdChanged)

public:
    explicit QuizFollowHandle(QObject *parent = nullptr);
    ~QuizFollowHandle() override;

    QString lectureId() const { return m_lectureId; }
    void setLectureId(const QString &lectureId);

    void classBegin() override { }
    void componentComplete() override;

    /// Loads the lecture's quiz data again ("다시 시도" of the pane's banner).
    Q_INVOKABLE void reload();

Q_SIGNALS:
    void lectureIdChanged();

private:
    QString m_lectureId;
    state::Listener<QuizNotifier> m_quiz;
    std::unique_ptr<QuizFollowSwitch> m_follows;
};

} // namespace tavoni

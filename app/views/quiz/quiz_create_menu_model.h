#pragma once

#include "platform/state/subscription.h"

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace tavoni {

namespace state {
class Container;
}

class QuizNotifier;

/// The creation controls of the quiz creation menu: the question count, which starts at the count last used by
/// this user, and the type tiles, whose tap makes the set at once. The count is remembered only by a tap, so moving
/// the slider and closing leaves the remembered count as it was. Each opening is a new model that reads it again.
class QuizCreateMenuModel : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(QString lectureId READ lectureId WRITE setLectureId NOTIFY lectureIdChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(int lowest READ lowest CONSTANT)
    Q_PROPERTY(int highest READ highest CONSTANT)

public:
    explicit QuizCreateMenuModel(QObject *parent = nullptr);
    ~QuizCreateMenuModel() override;

    QString lectureId() const { return m_lectureId; }
    void setLectureId(const QString &lectureId);
    int count() const { return m_count; }
    int lowest() const;
    int highest() const;

    void classBegin() override { }
    void componentComplete() override;

    /// The slider moved to `value`.
    Q_INVOKABLE void slide(double value);
    /// A type tile: remembers the count, asks for a set of `quizType` and closes the menu.
    Q_INVOKABLE void create(const QString &quizType);

Q_SIGNALS:
    void lectureIdChanged();
    void countChanged();
    /// The menu closes now.
    void closeRequested();

private:
    void setCount(int count);

    QString m_lectureId;
    int m_count;
    QPointer<state::Container> m_run;
    state::Listener<QuizNotifier> m_quiz;
};

} // namespace tavoni

#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace tavoni {

/// The text a chat answer draws, followed as the answer streams in: notices about material beyond the lecture
/// tidied as `chatAnswerForDisplay` does. The stored answer is never changed.
class ChatAnswerDisplay : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    /// The answer as received.
    Q_PROPERTY(QString answer READ answer WRITE setAnswer NOTIFY answerChanged)
    /// The answer may still grow (waiting, streaming or finishing).
    Q_PROPERTY(bool growing READ growing WRITE setGrowing NOTIFY growingChanged)
    Q_PROPERTY(QString text READ text NOTIFY textChanged)

public:
    using QObject::QObject;

    QString answer() const { return m_answer; }
    void setAnswer(const QString &answer);
    bool growing() const { return m_growing; }
    void setGrowing(bool growing);
    QString text() const { return m_text; }

Q_SIGNALS:
    void answerChanged();
    void growingChanged();
    void textChanged();

private:
    void update();

    QString m_answer;
    bool m_growing = false;
    QString m_text;
};

} // namespace tavoni

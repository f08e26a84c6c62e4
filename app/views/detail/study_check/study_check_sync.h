#pragma once

#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QSet>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace tavoni {

class StudyServices;
class StudyCheckWatch;

/// The ticks a self-check screen draws: opens the lecture's device copy when QML completes it, holds the ticked set,
/// turns a tap into a save and reads the server's state when the screen opens and each time it is shown again.
/// Taps made before the copy is open are kept and saved together under the account signed in at the first of them.
/// The sample lecture's ticks stay on the screen only.
class StudyCheckSync : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    /// Read once, when QML completes the element; later changes are ignored.
    Q_PROPERTY(QString lectureId READ lectureId WRITE setLectureId NOTIFY lectureIdChanged)
    /// The screen is in view (its page shown and the item visible); bind it, do not set it once.
    Q_PROPERTY(bool shown READ shown WRITE setShown NOTIFY shownChanged)
    /// The ticked item indices, ascending.
    Q_PROPERTY(QList<int> checked READ checked NOTIFY checkedChanged)

public:
    explicit StudyCheckSync(QObject *parent = nullptr);
    ~StudyCheckSync() override;

    QString lectureId() const { return m_lectureId; }
    void setLectureId(const QString &lectureId);
    bool shown() const { return m_shown; }
    void setShown(bool shown);
    QList<int> checked() const;

    /// A tap on the tick box of item `index`.
    Q_INVOKABLE void toggleChecked(int index);

    void classBegin() override { }
    void componentComplete() override;

    /// Runs without a container serving the element: tests hand the services in before QML completes it.
    void useServices(StudyServices *services) { m_services = services; }

Q_SIGNALS:
    void lectureIdChanged();
    void shownChanged();
    void checkedChanged();

private:
    friend struct StudyCheckSyncSteps;
    bool isSample() const;
    /// The copy was opened: saves what was tapped meanwhile, follows the copy and reads the server's state.
    void opened();
    void takeCopy(const QList<qint64> &indices);
    void redrawFromCopy();
    void replaceChecked(QSet<int> checked);

    QString m_lectureId;
    bool m_started = false;
    bool m_shown = false;
    std::optional<bool> m_wasShown;
    StudyServices *m_services = nullptr;
    bool m_opened = false;
    QMap<qint64, bool> m_pending;
    std::optional<QString> m_pendingUserId;
    StudyCheckWatch *m_watch = nullptr;
    QList<qint64> m_copy;
    QSet<int> m_checked;
};

} // namespace tavoni

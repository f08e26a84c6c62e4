#pragma once

#include "app/providers/tab_top/tab_top_notifier.h"

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace tavoni {

/// Whether a tab-top request is one the listening tab acts on: it names the tab's lecture and the tab itself, the
/// tab is still mounted and its screen is in front.
bool tabTopRequestReaches(
    const TabTopRequest &request, const QString &lectureId, TabTopTarget target, bool mounted, bool front);

/// Put inside a reading tab's body: emits `top` once for each new request to send this tab of this lecture back to
/// its top, made while the tab's screen is in front. Requests for other lectures or tabs, and those made while
/// another page or a dialog covers the screen, are dropped, never kept for later; nor is the request already standing
/// when the listener starts.
class TabTopListener : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(QString lectureId READ lectureId WRITE setLectureId NOTIFY lectureIdChanged)
    // An int for QML (`TabTopTarget.Script`): Qt 6.4's QML tooling cannot type a property with the enum itself.
    Q_PROPERTY(int target READ targetValue WRITE setTargetValue NOTIFY targetChanged)

public:
    explicit TabTopListener(QObject *parent = nullptr);

    QString lectureId() const { return m_lectureId; }
    void setLectureId(const QString &lectureId);
    TabTopTarget target() const { return m_target; }
    void setTarget(TabTopTarget target);
    int targetValue() const { return int(m_target); }
    void setTargetValue(int target);

    void classBegin() override { }
    void componentComplete() override;

Q_SIGNALS:
    void lectureIdChanged();
    void targetChanged();
    void top();

private:
    void onRequested();

    QString m_lectureId;
    TabTopTarget m_target = TabTopTarget::none;
    QPointer<TabTopNotifier> m_notifier;
    bool m_mounted = false;
};

} // namespace tavoni

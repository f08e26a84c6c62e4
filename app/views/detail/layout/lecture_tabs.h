#pragma once

#include "app/providers/navigation_state.h"
#include "app/providers/tab_top/tab_top_notifier.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace tavoni {

namespace phone_pill {
Q_NAMESPACE
QML_NAMED_ELEMENT(PhonePill)
/// The pages of a lecture on a phone-shaped screen, in the order of its pager and pill bar.
enum class PhonePill {
    glance,
    keyPoints,
    notes,
    script,
    chat,
    quiz,
    // QML reads only keys that start upper-case.
    Glance = glance,
    KeyPoints = keyPoints,
    Notes = notes,
    Script = script,
    Chat = chat,
    Quiz = quiz
};
Q_ENUM_NS(PhonePill)
} // namespace phone_pill

using phone_pill::PhonePill;

/// "한눈에", "핵심요약", …: the pill's label, also the wide tab bars' label of the same page.
QString phonePillLabel(PhonePill pill);
/// "phone_pill_" and the member's name, so a pill is found again across rebuilds.
QString phonePillKey(PhonePill pill);
/// The pill of a lecture's view state: the study tab while the study side is shown, else the reading tab.
PhonePill phonePillOf(const LectureViewState &view);
/// The tab whose list a repeated press of the pill sends back to the top; chat and quiz have none.
TabTopTarget phonePillTabTop(PhonePill pill);
TabTopTarget readTabTopTarget(ReadTab tab);

/// One lecture's tabs as the tab and pill bars show and change them. A press of the tab already selected also asks
/// for that tab's list to go back to its top.
class LectureTabs : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(tavoni::NavigationNotifier *navigation READ navigation WRITE setNavigation NOTIFY navigationChanged)
    Q_PROPERTY(tavoni::TabTopNotifier *tabTop READ tabTop WRITE setTabTop NOTIFY tabTopChanged)
    Q_PROPERTY(QString lectureId READ lectureId WRITE setLectureId NOTIFY lectureIdChanged)
    /// The reading tab, by its position in the reading tab bar.
    Q_PROPERTY(int readTab READ readTab NOTIFY viewChanged)
    Q_PROPERTY(bool chatSelected READ chatSelected NOTIFY viewChanged)
    // QML reads the pill as int: Qt 6.4's compiled bindings fail on a property typed with the enum itself.
    Q_PROPERTY(int pill READ pillValue NOTIFY viewChanged)

public:
    using QObject::QObject;

    NavigationNotifier *navigation() const { return m_navigation; }
    void setNavigation(NavigationNotifier *navigation);
    TabTopNotifier *tabTop() const { return m_tabTop; }
    void setTabTop(TabTopNotifier *tabTop);
    QString lectureId() const { return m_lectureId; }
    void setLectureId(const QString &lectureId);

    int readTab() const { return int(m_view.readTab); }
    bool chatSelected() const { return m_view.studySub == StudySubTab::chat; }
    PhonePill pill() const { return phonePillOf(m_view); }
    int pillValue() const { return int(pill()); }

    /// A tap on the reading tab at position `tab` of the wide tab bar; other positions are ignored.
    Q_INVOKABLE void selectRead(int tab);
    /// The navigation half of a pill press: shows the pill's page, and a press of the current pill asks its tab's
    /// list back to the top. Pausing the audio for the study pages is the screen's.
    Q_INVOKABLE void pressPhonePill(tavoni::PhonePill pill);

Q_SIGNALS:
    void navigationChanged();
    void tabTopChanged();
    void lectureIdChanged();
    void viewChanged();

private:
    void follow();
    void requestTopIfRetap(TabTopTarget target, bool retap);

    QPointer<NavigationNotifier> m_navigation;
    QPointer<TabTopNotifier> m_tabTop;
    QMetaObject::Connection m_connection;
    QString m_lectureId;
    LectureViewState m_view;
};

} // namespace tavoni

/*
 * Maps a lecture's stored view state to pills, labels and scroll targets, and turns presses into
 * changes of that state. LectureTabs keeps a copy of the state for its lecture in m_view. A press
 * does not touch this copy: it goes to the navigation notifier, whose stateChanged signal runs
 * follow(), which refreshes the copy and emits viewChanged. Whether a press was a repeat is passed
 * on with the tab-top notifier, when one is set.
 */
#include "app/views/detail/layout/lecture_tabs.h"

#include "platform/async/guard.h"

namespace tavoni {

namespace {

const QString lectureTabsTag = QStringLiteral("[LectureTabs] ");

} // namespace

QString phonePillLabel(PhonePill pill)
{
    switch (pill) {
    case PhonePill::glance:
        return QStringLiteral("한눈에");
    case PhonePill::keyPoints:
        return QStringLiteral("핵심요약");
    case PhonePill::notes:
        return QStringLiteral("상세노트");
    case PhonePill::script:
        return QStringLiteral("스크립트");
    case PhonePill::chat:
        return QStringLiteral("채팅");
    case PhonePill::quiz:
        return QStringLiteral("퀴즈");
    }
    // The switch has no default, so the compiler can warn when a new pill has no label; only a
    // value outside the enum reaches this line.
    return {};
}

QString phonePillKey(PhonePill pill)
{
    switch (pill) {
    case PhonePill::glance:
        return QStringLiteral("phone_pill_glance");
    case PhonePill::keyPoints:
        return QStringLiteral("phone_pill_keyPoints");
    case PhonePill::notes:
        return QStringLiteral("phone_pill_notes");
    case PhonePill::script:
        return QStringLiteral("phone_pill_script");
    case PhonePill::chat:
        return QStringLiteral("phone_pill_chat");
    case PhonePill::quiz:
        return QStringLiteral("phone_pill_quiz");
    }
    return {};
}

PhonePill phonePillOf(const LectureViewState &view)
{
    // The study side wins over the reading tab: with onStudy set, studySub quiz and readTab notes
    // the pill is quiz, and once onStudy clears it is notes.
    if (view.onStudy)
        return view.studySub == StudySubTab::quiz ? PhonePill::quiz : PhonePill::chat;
    switch (view.readTab) {
    case ReadTab::glance:
        return PhonePill::glance;
    case ReadTab::keyPoints:
        return PhonePill::keyPoints;
    case ReadTab::notes:
        return PhonePill::notes;
    case ReadTab::script:
        return PhonePill::script;
    }
    return PhonePill::glance;
}

TabTopTarget readTabTopTarget(ReadTab tab)
{
    switch (tab) {
    case ReadTab::glance:
        return TabTopTarget::glance;
    case ReadTab::keyPoints:
        return TabTopTarget::keyPoints;
    case ReadTab::notes:
        return TabTopTarget::notes;
    case ReadTab::script:
        return TabTopTarget::script;
    }
    return TabTopTarget::none;
}

TabTopTarget phonePillTabTop(PhonePill pill)
{
    switch (pill) {
    case PhonePill::glance:
        return TabTopTarget::glance;
    case PhonePill::keyPoints:
        return TabTopTarget::keyPoints;
    case PhonePill::notes:
        return TabTopTarget::notes;
    case PhonePill::script:
        return TabTopTarget::script;
    case PhonePill::chat:
    case PhonePill::quiz:
        return TabTopTarget::none;
    }
    return TabTopTarget::none;
}

void LectureTabs::setNavigation(NavigationNotifier *navigation)
{
    async::guard(lectureTabsTag, [&] {
        if (navigation == m_navigation)
            return;
        QObject::disconnect(m_connection);
        m_navigation = navigation;
        if (navigation)
            m_connection = connect(navigation, &NavigationNotifier::stateChanged, this,
                async::guarded(lectureTabsTag, this, &LectureTabs::follow));
        Q_EMIT navigationChanged();
        // A new notifier signals only later changes, so the present state is taken at once; a null
        // one resets the view to the default state.
        follow();
    });
}

void LectureTabs::setTabTop(TabTopNotifier *tabTop)
{
    if (tabTop == m_tabTop)
        return;
    m_tabTop = tabTop;
    Q_EMIT tabTopChanged();
}

void LectureTabs::setLectureId(const QString &lectureId)
{
    async::guard(lectureTabsTag, [&] {
        if (lectureId == m_lectureId)
            return;
        m_lectureId = lectureId;
        Q_EMIT lectureIdChanged();
        follow();
    });
}

void LectureTabs::selectRead(int tab)
{
    async::guard(lectureTabsTag, [&] {
        // The tab comes from QML as a plain int, so the range is checked before the cast; glance
        // and script must stay the first and last members of ReadTab.
        if (!m_navigation || tab < int(ReadTab::glance) || tab > int(ReadTab::script))
            return;
        const auto read = ReadTab(tab);
        // Read before selectRead() changes the state; afterwards a first press would look like a
        // repeated one.
        const bool retap = m_navigation->state().forLecture(m_lectureId).readTab == read;
        m_navigation->selectRead(m_lectureId, read);
        requestTopIfRetap(readTabTopTarget(read), retap);
    });
}

void LectureTabs::pressPhonePill(PhonePill pill)
{
    async::guard(lectureTabsTag, [&] {
        if (!m_navigation)
            return;
        // Here the whole pill is compared, not just the reading tab: with chat shown over readTab
        // notes, a press of notes is no repeat and only brings the notes back. In selectRead() the
        // same press counts as a repeat.
        const bool retap = phonePillOf(m_navigation->state().forLecture(m_lectureId)) == pill;
        switch (pill) {
        case PhonePill::glance:
            m_navigation->selectRead(m_lectureId, ReadTab::glance);
            break;
        case PhonePill::keyPoints:
            m_navigation->selectRead(m_lectureId, ReadTab::keyPoints);
            break;
        case PhonePill::notes:
            m_navigation->selectRead(m_lectureId, ReadTab::notes);
            break;
        case PhonePill::script:
            m_navigation->selectRead(m_lectureId, ReadTab::script);
            break;
        case PhonePill::chat:
            m_navigation->selectStudy(m_lectureId, StudySubTab::chat);
            break;
        case PhonePill::quiz:
            m_navigation->selectStudy(m_lectureId, StudySubTab::quiz);
            break;
        }
        requestTopIfRetap(phonePillTabTop(pill), retap);
    });
}

void LectureTabs::follow()
{
    const LectureViewState view = m_navigation ? m_navigation->state().forLecture(m_lectureId) : LectureViewState();
    // The notifier holds the state of more than one lecture, so a signal may concern another one;
    // viewChanged goes out only when one of these three fields differs for this lecture.
    if (view.readTab == m_view.readTab && view.studySub == m_view.studySub && view.onStudy == m_view.onStudy)
        return;
    m_view = view;
    Q_EMIT viewChanged();
}

void LectureTabs::requestTopIfRetap(TabTopTarget target, bool retap)
{
    if (m_tabTop)
        requestTabTopIfRetap(*m_tabTop, m_lectureId, target, retap);
}

} // namespace tavoni

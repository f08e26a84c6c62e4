pragma ComponentBehavior: Bound
import QtQuick
import Tavoni.App
import Tavoni.Platform

// The reading side's tab bar in the wide shapes: the four reading tabs of the lecture. A tap on the selected tab
// sends its list back to the top.
AppTabBar {
    id: notesBar

    required property string lectureId
    // The table of contents' button for the wide-open shape, over the bar's end.
    property AppTabBarOverlay tocTabOverlay: null

    objectName: "wideNotesTabBar"
    segmented: true
    overlay: tocTabOverlay
    tabs: [
        AppTab {
            label: DetailBars.phonePillLabel(PhonePill.Glance)
            selected: lectureTabs.readTab === 0
            onTapped: lectureTabs.selectRead(0)
        },
        AppTab {
            label: DetailBars.phonePillLabel(PhonePill.KeyPoints)
            selected: lectureTabs.readTab === 1
            onTapped: lectureTabs.selectRead(1)
        },
        AppTab {
            label: DetailBars.phonePillLabel(PhonePill.Notes)
            selected: lectureTabs.readTab === 2
            onTapped: lectureTabs.selectRead(2)
        },
        AppTab {
            label: DetailBars.phonePillLabel(PhonePill.Script)
            selected: lectureTabs.readTab === 3
            onTapped: lectureTabs.selectRead(3)
        }
    ]

    ProviderHandle {
        id: navigation
        provider: "navigation"
    }
    ProviderHandle {
        id: tabTop
        provider: "tabTop"
    }
    LectureTabs {
        id: lectureTabs
        lectureId: notesBar.lectureId
        navigation: navigation.notifier as NavigationNotifier
        tabTop: tabTop.notifier as TabTopNotifier
    }
}

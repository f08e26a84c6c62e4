import QtQuick
import Tavoni.App
import Tavoni.Platform

// The lecture's pages on a phone-shaped screen as pills: the four reading tabs, the chat and the quiz. A press shows
// the pill's page (a press of the current reading pill sends its list back to the top) and is then handed to the
// screen, which pauses the audio for the study pages.
PillScrollBar {
    id: phoneBar

    required property string lectureId
    // Stands at the end while the chat pill is selected (the past chats button).
    property AppTabBarOverlay chatOverlay: null
    // The table of contents' button for the phone shape, standing at the end on every other page.
    property AppTabBarOverlay tocTabOverlay: null
    readonly property LectureTabs tabs: lectureTabs

    signal pressed(int pill)

    objectName: "phonePillBar"
    items: DetailBars.phonePillItems()
    selectedIndex: lectureTabs.pill
    overlay: lectureTabs.pill === PhonePill.Chat ? chatOverlay : tocTabOverlay
    onTapped: index => {
        lectureTabs.pressPhonePill(index);
        phoneBar.pressed(index);
    }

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
        lectureId: phoneBar.lectureId
        navigation: navigation.notifier as NavigationNotifier
        tabTop: tabTop.notifier as TabTopNotifier
    }
}

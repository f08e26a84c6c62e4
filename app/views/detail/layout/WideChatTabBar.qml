import QtQuick
import Tavoni.App

// The side pane's tab bar: chat and quiz. What a tap does is the screen's.
AppTabBar {
    id: chatBar

    property bool chatSelected: true

    signal chat
    signal quiz

    objectName: "wideChatTabBar"
    segmented: true
    tabs: [
        AppTab {
            label: DetailBars.phonePillLabel(PhonePill.Chat)
            selected: chatBar.chatSelected
            onTapped: chatBar.chat()
        },
        AppTab {
            label: DetailBars.phonePillLabel(PhonePill.Quiz)
            selected: !chatBar.chatSelected
            onTapped: chatBar.quiz()
        }
    ]
}

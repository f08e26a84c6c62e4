import QtQuick
import Tavoni.App

// A book's pages on a phone-shaped screen as pills: its read tabs and the chat. The last slot holds the past chats
// button while the chat pill is current, else the contents button; the one before it the chapter-back button.
PillScrollBar {
    id: pillBar

    required property BookPillHandler handler
    // Made by the screen; stands in the last slot while the chat pill is current.
    property AppTabBarOverlay chatHistoryOverlay: null

    objectName: "bookPhonePillBar"
    items: pillBar.handler.pills
    selectedIndex: pillBar.handler.pillIndex
    overlay: pillBar.handler.chatCurrent ? chatHistoryOverlay
                                                         : (pillBar.handler.phoneTocShown ? tocButton : null)
    extraOverlay: pillBar.handler.chapterOpen ? chapterBack : null
    onTapped: index => pillBar.handler.tapPill(pillBar.handler.pillAt(index))

    BookTocOverlay {
        id: tocButton
        handler: pillBar.handler
    }
    BookChapterBackOverlay {
        id: chapterBack
        handler: pillBar.handler
    }
}

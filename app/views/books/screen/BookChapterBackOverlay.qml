import QtQuick
import Tavoni.App

// Back from an open chapter to the chapter list of a book's notes.
AppTabBarOverlay {
    id: back

    required property BookPillHandler handler
    property bool labelled: false

    icon: AppIcons.back
    key: "book-chapter-back"
    label: labelled ? "장 목록" : ""
    tooltip: "장 목록으로"
    onTapped: back.handler.closeChapter()
}

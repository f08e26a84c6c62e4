import QtQuick
import Tavoni.App
import Tavoni.Platform

// The pages are components the pager's loaders make; they reach the screen through this file's ids, which the
// linter cannot follow into them.
// qmllint disable unqualified

// A book on a phone-shaped window: the header, the pill bar and the pager of pills, each page made once it was
// reached.
Item {
    id: phone

    required property BookDetailController screen
    required property BookPillHandler handler
    required property Router router
    property RoutePage route: null

    objectName: "bookPhone"

    BookPhoneHeader {
        id: header
        width: phone.width
        screen: phone.screen
        router: phone.router
    }

    BookPhonePillBar {
        id: pillBar
        anchors.top: header.bottom
        width: phone.width
        handler: phone.handler
        chatHistoryOverlay: historyButton
    }

    BookChatHistoryButton {
        id: historyButton
        screen: phone.screen
    }

    WideReadingScope {
        id: readingScope
        anchors.top: pillBar.bottom
        width: phone.width
        height: phone.height - header.height - pillBar.height

        BookPhonePager {
            width: readingScope.width
            height: readingScope.height
            handler: phone.handler
            pages: [
                Component {
                    BookStudyCheck {
                        bookId: phone.screen.bookId
                    }
                },
                Component {
                    BookKeyPoints {
                        bookId: phone.screen.bookId
                    }
                },
                Component {
                    BookDetailNotes {
                        bookId: phone.screen.bookId
                    }
                },
                Component {
                    BookSourceView {
                        bookId: phone.screen.bookId
                    }
                },
                Component {
                    BookStudyPanel {
                        objectName: "book_phone_chat"
                        screen: phone.screen
                        route: phone.route
                    }
                }
            ]
        }
    }
}

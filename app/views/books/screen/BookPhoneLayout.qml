import QtQuick
import Tavoni.App
import Tavoni.Platform

// The pages are components the pager's loaders make; they reach the screen through this file's ids, which the
// linter cannot follow into them.
// qmllint disable unqualified

// A book on a phone-shaped window: the header, the pill bar and the pager of pills, each page made once it was
// reached.
Item {
    id: bookPhone

    required property BookDetailController screen
    required property BookPillHandler handler
    required property Router router
    property RoutePage route: null

    objectName: "bookPhone"

    BookPhoneHeader {
        id: header
        width: bookPhone.width
        screen: bookPhone.screen
        router: bookPhone.router
    }

    BookPhonePillBar {
        id: pillBar
        anchors.top: header.bottom
        width: bookPhone.width
        handler: bookPhone.handler
        chatHistoryOverlay: historyButton
    }

    BookChatHistoryButton {
        id: historyButton
        screen: bookPhone.screen
    }

    Item {
        id: body
        anchors.top: pillBar.bottom
        width: bookPhone.width
        height: bookPhone.height - header.height - pillBar.height

        // The reading column is capped only on a body wide enough to read wide; narrower, the pages span it. The
        // pager moves between the two rather than being made again, so its built pages keep their places.
        WideReadingScope {
            id: readingScope
            objectName: "bookReadingScope"
            width: body.width
            height: body.height
        }

        BookPhonePager {
            parent: bookPhone.screen.layout.readsWide ? readingScope : body
            width: body.width
            height: body.height
            handler: bookPhone.handler
            // One page per pill, by BookPhonePill value.
            pages: [
                Component {
                    BookStudyCheck {
                        bookId: bookPhone.screen.bookId
                    }
                },
                Component {
                    BookKeyPoints {
                        bookId: bookPhone.screen.bookId
                    }
                },
                Component {
                    BookDetailNotes {
                        bookId: bookPhone.screen.bookId
                    }
                },
                Component {
                    BookSourceView {
                        bookId: bookPhone.screen.bookId
                    }
                },
                Component {
                    BookStudyPanel {
                        objectName: "book_phone_chat"
                        screen: bookPhone.screen
                        route: bookPhone.route
                    }
                }
            ]
        }
    }
}

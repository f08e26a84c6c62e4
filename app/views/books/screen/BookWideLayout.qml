import QtQuick
import Tavoni.App
import Tavoni.Platform

// The two sides are components the split's loaders make, so they cannot be bound to this file; they reach the
// screen's state through this file's ids, which the linter cannot follow into them.
// qmllint disable unqualified

// A book on a wide window: the header over a split of the reading side (its tab bar and the read tabs, each made
// when first shown) and the chat pane, which can be folded away.
Column {
    id: wide

    required property BookDetailController screen
    required property BookPillHandler handler
    required property LectureMenuController menu
    required property Router router
    property RoutePage route: null

    objectName: "bookWide"

    BookWideHeader {
        width: wide.width
        screen: wide.screen
        menu: wide.menu
        router: wide.router
    }

    WideSplit {
        width: wide.width
        height: wide.height - y
        layout: wide.screen.layout

        readingSide: Component {
            Rectangle {
                color: AppColors.background

                BookWideReadTabBar {
                    id: readBar
                    width: parent.width
                    handler: wide.handler
                }

                LazyTabs {
                    objectName: "bookWideTabs"
                    anchors.top: readBar.bottom
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    clip: true
                    index: wide.handler.readTab
                    glance: Component {
                        BookStudyCheck {
                            bookId: wide.screen.bookId
                        }
                    }
                    keyPoints: Component {
                        BookKeyPoints {
                            bookId: wide.screen.bookId
                        }
                    }
                    notes: Component {
                        BookDetailNotes {
                            bookId: wide.screen.bookId
                        }
                    }
                    source: Component {
                        BookSourceView {
                            bookId: wide.screen.bookId
                        }
                    }
                }
            }
        }

        pane: Component {
            Rectangle {
                color: AppColors.surface

                // One tab: the book has only its chat beside the reading side.
                AppTabBar {
                    id: paneBar
                    width: parent.width
                    segmented: true
                    overlay: historyButton
                    tabs: [
                        AppTab {
                            label: "채팅"
                            selected: true
                        }
                    ]
                }

                BookChatHistoryButton {
                    id: historyButton
                    screen: wide.screen
                }

                BookStudyPanel {
                    objectName: "book_wide_study"
                    anchors.top: paneBar.bottom
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    screen: wide.screen
                    route: wide.route
                }
            }
        }
    }
}

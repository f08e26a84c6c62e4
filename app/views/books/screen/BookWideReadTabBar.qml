import QtQuick
import Tavoni.App

// The reading side's tab bar of a book in the wide layout: its read tabs, then the chapter-back and contents
// buttons. A second tap on a tab sends its list to the top; on the notes with a chapter open it closes the chapter.
AppTabBar {
    id: bar

    required property BookPillHandler handler

    objectName: "bookWideReadTabBar"
    segmented: true
    tabs: bar.handler.keyPointsShown ? [tabOf[0], tabOf[1], tabOf[2], tabOf[3]] : [tabOf[0], tabOf[2], tabOf[3]]
    overlay: bar.handler.tocShown ? tocButton : null
    secondOverlay: bar.handler.chapterOpen ? chapterBack : null

    // One tab per read tab, by its value; a read tab's label is that of the pill of the same value.
    readonly property list<AppTab> tabOf: [
        AppTab {
            label: bar.handler.label(BookView.Glance)
            selected: bar.handler.readTab === BookView.Glance
            onTapped: bar.handler.tapReadTab(BookView.Glance)
        },
        AppTab {
            label: bar.handler.label(BookView.KeyPoints)
            selected: bar.handler.readTab === BookView.KeyPoints
            onTapped: bar.handler.tapReadTab(BookView.KeyPoints)
        },
        AppTab {
            label: bar.handler.label(BookView.Notes)
            selected: bar.handler.readTab === BookView.Notes
            onTapped: bar.handler.tapReadTab(BookView.Notes)
        },
        AppTab {
            label: bar.handler.label(BookView.Source)
            selected: bar.handler.readTab === BookView.Source
            onTapped: bar.handler.tapReadTab(BookView.Source)
        }
    ]

    BookTocOverlay {
        id: tocButton
        handler: bar.handler
        labelled: true
    }
    BookChapterBackOverlay {
        id: chapterBack
        handler: bar.handler
        labelled: true
    }
}

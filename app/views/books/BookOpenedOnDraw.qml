import QtQuick
import Tavoni.App

// Placed by a book's tab views around their content: the book counts as opened after the first frame in which this
// tab is the one shown and ready, once per visit whichever tab comes first. On a phone (or outside a detail
// screen) a tab behind the selected chat is not shown.
OpenedOnDraw {
    id: opened

    required property string bookId
    // A BookView.BookReadTab value.
    required property int tab
    property bool ready: false

    readonly property bool phone: {
        const layout = opened.DetailLayoutScope.layout
        return !layout || !layout.isWide
    }
    readonly property var screen: handle.view

    lectureId: opened.bookId
    eligible: opened.ready && opened.screen !== null && opened.screen.readTab === opened.tab
        && !(opened.phone && opened.screen.onStudy)
    claim: () => handle.claimOpened()

    BookViewHandle {
        id: handle
        bookId: opened.bookId
    }
}

import QtQuick
import Tavoni.App

// One page of the phone pager. Its content stays made while another page shows, so it keeps its place and what it
// loaded; it learns whether it is the page shown through its ShownScope, and takes no keyboard focus while hidden.
ShownScope {
    id: page

    default property alias content: holder.data

    Item {
        id: holder
        anchors.fill: parent
        enabled: page.shown
    }
}

import QtQuick
import Tavoni.App

// Holds a screen's header row (44 px tall). The system draws the window's title bar here, so the header is
// only shown; a desktop without one would move the window from here.
Item {
    default property alias header: holder.data

    implicitHeight: MacWindowChrome.headerHeight

    Item {
        id: holder
        anchors.fill: parent
    }
}

import QtQuick
import Tavoni.App

// The light grey box of a book image that is still loading, with a small spinner in its middle.
Rectangle {
    color: "#F2F2F2"

    AppSpinner {
        anchors.centerIn: parent
        width: 20
        height: 20
        strokeWidth: 2
    }
}

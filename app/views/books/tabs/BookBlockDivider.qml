import QtQuick

// The line between two parts of a book card, with 24 px above it and 16 px below.
Item {
    implicitHeight: 24 + 1 + 16

    Rectangle {
        y: 24
        width: parent.width
        height: 1
        color: "#E6E6E6"
    }
}

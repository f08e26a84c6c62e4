import QtQuick

// A slice of a rounded box: the corners at the top and bottom edges are rounded only where asked, so the cards of
// one section, each drawing its own slice, add up to one box with rounded outer corners.
Item {
    id: shape

    property bool roundTop: false
    property bool roundBottom: false
    property color fillColor: "transparent"
    property color borderColor: "transparent"
    property real borderWidth: 0
    property real radius: 12
    property bool animated: false

    clip: true

    // A square edge is the rounded rectangle running on past the clip, its curve and border line out of sight.
    Rectangle {
        readonly property real overhang: shape.radius + shape.borderWidth

        y: shape.roundTop ? 0 : -overhang
        width: shape.width
        height: shape.height - y + (shape.roundBottom ? 0 : overhang)
        radius: shape.radius
        color: shape.fillColor
        border.width: shape.borderWidth
        border.color: shape.borderColor

        Behavior on color  {
            enabled: shape.animated

            ColorAnimation {
                duration: 200
            }
        }
    }
}

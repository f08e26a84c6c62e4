import QtQuick

// The days an item has left before it is deleted for good; red when few are left.
Text {
    property bool urgent: false

    objectName: "trashDays"
    textFormat: Text.PlainText
    font.pixelSize: 12
    font.weight: urgent ? Font.DemiBold : Font.Normal
    color: urgent ? "#EF4444" : "#9E9E9E"
}

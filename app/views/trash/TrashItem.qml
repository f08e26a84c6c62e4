import QtQuick
import Tavoni.App

// One trashed lecture: its title, the reason it failed when it did, the days it has left, and its two actions.
TrashRowCard {
    id: item

    required property string title
    required property string failureMessage
    required property string daysText
    required property bool urgent

    Text {
        objectName: "trashItemTitle"
        width: parent.width
        text: item.title
        textFormat: Text.PlainText
        elide: Text.ElideRight
        maximumLineCount: 1
        font.pixelSize: 18
        font.weight: Font.Bold
        color: AppColors.textPrimary
    }
    Text {
        objectName: "trashItemFailure"
        width: parent.width
        visible: item.failureMessage !== ""
        text: item.failureMessage
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        elide: Text.ElideRight
        maximumLineCount: 3
        font.pixelSize: 12
        color: "#EF4444"
    }
    TrashDaysText {
        text: item.daysText
        urgent: item.urgent
    }
}

import QtQuick
import Tavoni.App

// One trashed chat: its title, where it belongs with its last day and size, the days it has left, and its two
// actions.
TrashRowCard {
    id: item

    required property string shownTitle
    required property string meta
    required property string daysText
    required property bool urgent

    Text {
        objectName: "trashedChatTitle"
        width: parent.width
        text: item.shownTitle
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        elide: Text.ElideRight
        maximumLineCount: 2
        font.pixelSize: 14
        font.weight: Font.DemiBold
        color: AppColors.textPrimary
    }
    Text {
        objectName: "trashedChatMeta"
        width: parent.width
        text: item.meta
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        elide: Text.ElideRight
        maximumLineCount: 2
        font.pixelSize: 12
        color: AppColors.textSecondary
    }
    TrashDaysText {
        text: item.daysText
        urgent: item.urgent
    }
}

import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Qt5Compat.GraphicalEffects
import Tavoni.App

// The app's modal dialog: a title with an optional icon, a text or custom body, and a row of buttons, over a
// dimmed window. It closes with a value through `closeWith`, or with none when the barrier or Escape dismisses
// it, and then tells `finished` once.
T.Popup {
    id: dialog

    property string title
    // A glyph of the icon font before the title; empty for none.
    property string titleIcon
    property color titleIconColor: AppColors.danger
    property string body
    // A custom body made from a component; wins over the body text. Not from a file with
    // `pragma ComponentBehavior: Bound`: Qt 6.4's Loader refuses such components.
    property Component bodyContent: null
    readonly property alias bodyItem: contentLoader.item
    // A custom body declared in place by a dialog built on this one; wins over the body text too.
    property alias bodyItems: bodyHolder.data
    // The buttons in display order: objects with `label`, `variant` (an AppButtonVariant) and `enabled`.
    property var actions: []
    property real maxWidth: 520
    // The tallest the body grows before it scrolls; zero or less lets it take what the window leaves.
    property real bodyMaxHeight: 0
    // A click on the barrier (or Escape) closes the dialog with none.
    property bool barrierDismissible: true

    // A button was pressed; its owner decides whether the dialog closes.
    signal actionTriggered(int index)
    // The dialog has closed with `value`, undefined when it was dismissed.
    signal finished(var value)

    property var closedWith: undefined
    function closeWith(value) {
        closedWith = value;
        close();
    }
    // Set before closing, the dialog steps aside unanswered (a page opened from it lies above every popup only
    // while the popup is shut) and `open()` brings it back.
    property bool suspended: false
    onClosed: {
        if (!suspended)
            finished(closedWith);
    }

    readonly property bool hasCustomBody: bodyContent !== null || bodyHolder.children.length > 0
    readonly property bool hasBody: hasCustomBody || body !== ""

    modal: true
    focus: true
    closePolicy: barrierDismissible ? (T.Popup.CloseOnEscape | T.Popup.CloseOnPressOutside) : T.Popup.NoAutoClose
    anchors.centerIn: parent
    width: Math.min(maxWidth, parent.width - 48)
    height: Math.min(implicitHeight, parent.height - 64)
    implicitHeight: column.implicitHeight + topPadding + bottomPadding
    leftPadding: 24
    rightPadding: 24
    topPadding: 24
    bottomPadding: 16

    T.Overlay.modal: Rectangle {
        objectName: "dialogBarrier"
        color: AppColors.dialogBarrier
    }

    enter: Transition {
        NumberAnimation {
            property: "opacity"
            from: 0
            to: 1
            duration: AppMotion.reduced ? 0 : 150
        }
    }
    exit: Transition {
        NumberAnimation {
            property: "opacity"
            from: 1
            to: 0
            duration: AppMotion.reduced ? 0 : 150
        }
    }

    background: Item {
        RectangularGlow {
            anchors.fill: parent
            anchors.topMargin: 4
            anchors.bottomMargin: -4
            glowRadius: 12
            cornerRadius: 24 + glowRadius
            color: AppColors.withOpacity("black", 0.12)
        }
        Rectangle {
            anchors.fill: parent
            radius: 24
            color: AppColors.surface
        }
    }

    // The popup's own content item holds the layout, so nothing with an id sits in a deferred property.
    ColumnLayout {
        id: column
        anchors.fill: parent
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            spacing: 12

            Text {
                objectName: "dialogTitleIcon"
                visible: dialog.titleIcon !== ""
                Layout.alignment: Qt.AlignTop
                text: dialog.titleIcon
                font.family: AppIcons.family
                font.pixelSize: 24
                color: dialog.titleIconColor
            }
            Text {
                objectName: "dialogTitle"
                Layout.fillWidth: true
                text: dialog.title
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: AppTypography.title.font
                color: AppTypography.title.color
            }
        }

        // The body scrolls when it does not fit, and is the part that gives way first.
        Flickable {
            id: bodyScroller
            objectName: "dialogBody"
            visible: dialog.hasBody
            Layout.topMargin: 16
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.preferredHeight: contentHeight
            Layout.maximumHeight: dialog.bodyMaxHeight > 0 ? dialog.bodyMaxHeight : Infinity
            Layout.minimumHeight: 0
            contentWidth: width
            contentHeight: bodyColumn.implicitHeight
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            interactive: contentHeight > height

            Column {
                id: bodyColumn
                width: bodyScroller.width

                Loader {
                    id: contentLoader
                    width: parent.width
                    active: dialog.bodyContent !== null
                    sourceComponent: dialog.bodyContent
                }
                Column {
                    id: bodyHolder
                    width: parent.width
                }
                Text {
                    objectName: "dialogBodyText"
                    visible: !dialog.hasCustomBody
                    width: parent.width
                    text: dialog.body
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font: AppTypography.bodyMedium.font
                    lineHeightMode: AppTypography.bodyMedium.lineHeightMode
                    lineHeight: AppTypography.bodyMedium.qmlLineHeight
                    color: AppColors.textSecondary
                }
            }
        }

        DialogActionRow {
            objectName: "dialogActions"
            // A body with its own buttons ends the dialog: no empty row and gap below it.
            visible: dialog.actions.length > 0
            Layout.topMargin: 24
            Layout.fillWidth: true
            actions: dialog.actions
            onTriggered: index => dialog.actionTriggered(index)
        }
    }
}

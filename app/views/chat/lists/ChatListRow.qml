import QtQuick
import Tavoni.App

// One conversation of a chat list: a pin mark and the title on the first line, the unified or lecture chip and the
// day and message count below, the menu button at the end. A tap opens the conversation; the menu button and a
// long press ask for its actions. The row keeps no state of its own; it is made as a delegate of a `ChatListModel`.
Item {
    id: row

    // The roles of a `ChatListModel`.
    required property string title
    required property bool pinned
    required property string meta
    // The lecture chip; not shown when `scopeLabel` is given.
    required property string lectureTitle
    // The unified chip's scope.
    required property string scopeLabel
    required property bool selected

    signal tapped
    signal menuRequested

    implicitWidth: 360
    implicitHeight: Math.max(64, lines.implicitHeight + 24)

    Accessible.role: Accessible.Button
    Accessible.name: title

    Rectangle {
        objectName: "chatRowBackground"
        anchors.fill: parent
        color: row.selected ? AppColors.withOpacity(AppColors.accent, 0.1)
                            : body.containsMouse ? AppColors.withOpacity(AppColors.inputFill, 0.6) : "transparent"
        Behavior on color {
            enabled: !AppMotion.reduced
            ColorAnimation {
                duration: 200
            }
        }
    }

    Column {
        id: lines
        anchors.left: parent.left
        anchors.leftMargin: 16
        anchors.right: menuButton.left
        anchors.rightMargin: 4
        anchors.verticalCenter: parent.verticalCenter
        spacing: 6

        Row {
            width: parent.width
            spacing: 4

            Text {
                objectName: "chatRowPin"
                visible: row.pinned
                text: AppIcons.pin
                font.family: AppIcons.family
                font.pixelSize: 14
                color: AppColors.accent
                anchors.top: parent.top
                anchors.topMargin: 2
                Accessible.role: Accessible.StaticText
                Accessible.name: "고정됨"
            }
            KeepAllText {
                objectName: "chatRowTitle"
                width: parent.width - (row.pinned ? 18 : 0)
                plainText: row.title
                maximumLineCount: 2
                elide: Text.ElideRight
                font: AppTypography.reweighted(AppTypography.bodyMedium, 600).font
                color: AppColors.textPrimary
            }
        }

        Flow {
            width: parent.width
            spacing: 6

            Rectangle {
                objectName: "chatRowChip"
                readonly property string chipText: row.scopeLabel !== "" ? "통합 · " + row.scopeLabel : row.lectureTitle
                visible: chipText !== ""
                width: Math.min(chip.implicitWidth + 12, lines.width)
                height: chip.implicitHeight + 4
                radius: 4
                color: row.scopeLabel !== "" ? AppColors.withOpacity(AppColors.accent, 0.12) : AppColors.inputFill

                Text {
                    id: chip
                    anchors.centerIn: parent
                    width: parent.width - 12
                    text: parent.chipText
                    textFormat: Text.PlainText
                    maximumLineCount: 1
                    elide: Text.ElideRight
                    font: AppTypography.caption.font
                    color: row.scopeLabel !== "" ? AppColors.deepGreen : AppColors.textSecondary
                }
            }
            Text {
                objectName: "chatRowMeta"
                text: row.meta
                textFormat: Text.PlainText
                font: AppTypography.caption.font
                color: AppColors.textSecondary
            }
        }
    }

    // Beside the menu button, not beneath it, so a press on the button never opens the conversation too. Declared
    // first, so Tab reaches the row before its menu button.
    MouseArea {
        id: body
        objectName: "chatRowBody"
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.right: menuButton.left
        hoverEnabled: true
        onClicked: row.tapped()
        onPressAndHold: row.menuRequested()

        AppFocusRing {
            onActivated: row.tapped()
        }
    }

    AppIconButton {
        id: menuButton
        objectName: "chatRowMenu"
        anchors.right: parent.right
        anchors.rightMargin: 4
        anchors.verticalCenter: parent.verticalCenter
        icon: AppIcons.more
        iconSize: 18
        minimumSize: 28
        tooltip: "채팅 메뉴"
        onClicked: row.menuRequested()
    }

    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 1
        color: AppColors.softBorder
    }
}

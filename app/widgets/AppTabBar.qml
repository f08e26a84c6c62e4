pragma ComponentBehavior: Bound
import QtQuick
import Tavoni.App

// The one horizontal tab strip: underlined tabs of equal width, or pill-like segments, with up to two buttons
// at its trailing end.
Rectangle {
    id: bar

    property list<AppTab> tabs
    property bool segmented: false
    property AppTabBarOverlay overlay: null
    // Shown before `overlay`; only used when `overlay` has a label.
    property AppTabBarOverlay secondOverlay: null

    readonly property appTabBarTrailing trailing: AppTabBarStyle.trailing(overlay !== null,
                                                                          overlay ? overlay.label : "",
                                                                          overlay ? overlay.placeholder : false,
                                                                          secondOverlay !== null)

    implicitHeight: Math.max(strip.implicitHeight, labelled.implicitHeight) + 0.5
    color: AppColors.surface

    // Both layouts stand here; only the one in use is given the tabs.
    Item {
        id: strip
        anchors.left: parent.left
        anchors.right: bar.trailing.labelled ? labelled.left : parent.right
        anchors.rightMargin: bar.trailing.stripEndGap
        anchors.top: parent.top
        implicitHeight: bar.segmented ? segments.implicitHeight : underlined.implicitHeight

        Row {
            id: underlined
            visible: !bar.segmented

            Repeater {
                model: bar.segmented ? [] : bar.tabs

                Item {
                    id: tab

                    required property AppTab modelData
                    required property int index

                    objectName: "tab" + index
                    width: bar.tabs.length > 0 ? strip.width / bar.tabs.length : 0
                    implicitHeight: tabLabel.implicitHeight + 16 + 2

                    Accessible.role: Accessible.PageTab
                    Accessible.name: modelData.label
                    Accessible.selected: modelData.selected

                    Text {
                        id: tabLabel
                        anchors.centerIn: parent
                        anchors.verticalCenterOffset: -1
                        text: tab.modelData.label
                        textFormat: Text.PlainText
                        font: AppTypography.reweighted(AppTypography.smallLabel, tab.modelData.selected ? 600 : 500).font
                        color: tab.modelData.selected ? AppColors.accent : AppColors.textSecondary
                    }
                    Rectangle {
                        objectName: "tabUnderline"
                        anchors.left: parent.left
                        anchors.right: parent.right
                        anchors.bottom: parent.bottom
                        height: 2
                        color: tab.modelData.selected ? AppColors.accent : "transparent"

                        Behavior on color {
                            ColorAnimation {
                                duration: 200
                            }
                        }
                    }
                    AppTapHandler {
                        onTapped: tab.modelData.tapped()
                    }
                }
            }
        }

        Item {
            id: segments
            visible: bar.segmented
            width: parent.width
            implicitHeight: Math.max(44, segmentRow.implicitHeight + 12)

            Row {
                id: segmentRow

                // Each segment hugs its label up to an equal share of the row; a 4 px gap follows every one.
                readonly property real share: bar.tabs.length > 0 ? (segments.width - 32) / bar.tabs.length - 4 : 0

                x: 16
                anchors.verticalCenter: parent.verticalCenter
                spacing: 4
                rightPadding: 4

                Repeater {
                    model: bar.segmented ? bar.tabs : []

                    Rectangle {
                        id: segment

                        required property AppTab modelData
                        required property int index

                        objectName: "tab" + index
                        width: Math.min(segmentLabel.implicitWidth + 24, Math.max(0, segmentRow.share))
                        implicitHeight: segmentLabel.implicitHeight + 12
                        radius: 8
                        color: modelData.selected ? AppColors.inputFill : (segmentHover.hovered ? AppColors.withOpacity(AppColors.inputFill, 0.5) : "transparent")

                        Accessible.role: Accessible.PageTab
                        Accessible.name: modelData.label
                        Accessible.selected: modelData.selected

                        Behavior on color {
                            ColorAnimation {
                                duration: 200
                            }
                        }

                        Text {
                            id: segmentLabel
                            anchors.fill: parent
                            anchors.leftMargin: 12
                            anchors.rightMargin: 12
                            verticalAlignment: Text.AlignVCenter
                            text: segment.modelData.label
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            font: AppTypography.reweighted(AppTypography.smallLabel, segment.modelData.selected ? 600 : 500).font
                            color: segment.modelData.selected ? AppColors.textPrimary : AppColors.textSecondary
                        }
                        HoverHandler {
                            id: segmentHover
                        }
                        AppTapHandler {
                            onTapped: segment.modelData.tapped()
                        }
                    }
                }
            }
        }
    }

    Row {
        id: labelled
        anchors.right: parent.right
        anchors.rightMargin: bar.trailing.rowEndMargin
        anchors.verticalCenter: strip.verticalCenter
        visible: bar.trailing.labelled

        AppTabBarLabelledButton {
            overlay: bar.trailing.secondShown ? bar.secondOverlay : null
            visible: overlay !== null
        }
        AppTabBarLabelledButton {
            overlay: bar.trailing.labelled ? bar.overlay : null
        }
    }

    Item {
        objectName: "tabBarIconButton"
        visible: bar.trailing.iconButtonShown
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        width: iconGlyph.implicitWidth + 32

        Accessible.role: Accessible.Button
        Accessible.name: bar.overlay ? bar.overlay.tooltip : ""

        Text {
            id: iconGlyph
            anchors.centerIn: parent
            text: bar.overlay ? bar.overlay.icon : ""
            font.family: AppIcons.family
            font.pixelSize: 20
            color: AppTabBarStyle.tint(bar.overlay !== null && bar.overlay.active)
        }
        HoverHandler {
            id: iconHover
        }
        AppTapHandler {
            onTapped: bar.overlay.tapped()
        }
        AppToolTip {
            visible: iconHover.hovered && bar.overlay !== null && bar.overlay.tooltip !== ""
            text: bar.overlay ? bar.overlay.tooltip : ""
        }
    }

    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 0.5
        color: AppColors.border
    }
}

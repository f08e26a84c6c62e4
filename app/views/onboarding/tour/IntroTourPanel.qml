pragma ComponentBehavior: Bound

import QtQuick
import Qt5Compat.GraphicalEffects
import Tavoni.App

// The guided tour's card on the detail screen: docked below or beside the content (it fades in once), or floating
// over the reading side. It shows the step's counter, "건너뛰기", the title and the text, with the step's buttons
// under it; each step starts scrolled to the top. While an on-screen keyboard is up it takes no room.
Item {
    id: panel

    // The tour's ask, as the screen got it with its route.
    property var request
    // An IntroTourPlacement.
    property int placement: IntroTourPlacement.Bottom
    // Whether the screen shows the panel; a page laid over the screen leaves the tour running where it was.
    property bool shown: true
    // The steps, while the panel is shown; null otherwise.
    readonly property IntroTourController tour: host.tour
    readonly property int step: tour ? tour.step : 0

    // The browse callback: the screen hides the tour for the rest of its life.
    signal closed

    readonly property bool floats: placement === IntroTourPlacement.Floating
    readonly property bool beside: placement === IntroTourPlacement.Side
    readonly property bool hidden: keyboard.isUp
    // Outer margins of the card in its slot.
    readonly property real marginLeft: beside ? 0 : floats ? 0 : 16
    readonly property real marginTop: beside ? 8 : floats ? 0 : 16
    readonly property real marginRight: beside ? 16 : floats ? 0 : 16
    readonly property real marginBottom: beside ? 8 : floats ? 0 : 16

    objectName: "introTourPanel"
    visible: shown
    // Its own height; the slot it is laid out in caps it (the whole height beside, 0.6 of it below).
    implicitHeight: hidden ? 0 : marginTop + box.naturalHeight + marginBottom

    IntroTourKeyboardScope {
        id: keyboard
    }

    IntroTourHost {
        id: host
        request: panel.request
        active: panel.shown
        onBrowseRequested: panel.closed()
    }

    IntroTourStepText {
        id: stepText
        text: panel.tour ? panel.tour.text : ""
        glyph: AppIcons.more
        family: AppIcons.family
        iconColor: AppColors.textPrimary
    }

    AppFadeIn {
        id: fade
        // Only the docked card fades in.
        fades: !panel.floats
        visible: !panel.hidden
        x: panel.marginLeft
        y: panel.marginTop
        width: panel.width - panel.marginLeft - panel.marginRight
        height: panel.height - panel.marginTop - panel.marginBottom

        // Thrown toward the content when docked, below the card when it floats. A glow's shader comes
        // precompiled; a drop shadow's blur would be baked at run time and keep the shader compiler alive.
        RectangularGlow {
            x: box.x + (panel.beside ? -4 : 0)
            y: box.y + (panel.floats ? 8 : panel.beside ? 0 : -4)
            width: box.width
            height: box.height
            glowRadius: 12
            spread: 0
            cornerRadius: box.radius + glowRadius
            color: panel.floats ? Qt.rgba(0, 0, 0, 0.14) : Qt.rgba(0, 0, 0, 0.10)
        }

        Rectangle {
            id: box
            objectName: panel.floats ? "intro-tour-floating-card" : "introTourDockedCard"
            readonly property real naturalHeight: content.implicitHeight + 48
            width: fade.width
            height: fade.height
            radius: 10
            color: AppColors.surface
            border.width: panel.floats ? 0 : 1
            border.color: AppColors.border
            Flickable {
                id: scroller
                objectName: "introTourScroll"
                x: 24
                y: 24
                width: box.width - 48
                height: box.height - 48
                clip: true
                contentWidth: width
                contentHeight: content.implicitHeight
                boundsBehavior: Flickable.StopAtBounds

                Column {
                    id: content
                    width: scroller.width

                    Item {
                        width: content.width
                        height: skip.implicitHeight

                        Text {
                            objectName: "introTourCounter"
                            anchors.verticalCenter: parent.verticalCenter
                            text: panel.tour ? panel.tour.counter : ""
                            textFormat: Text.PlainText
                            font: AppTypography.smallLabel.font
                            color: AppColors.accent
                        }
                        AppButton {
                            id: skip
                            objectName: "introTourSkip"
                            anchors.right: parent.right
                            text: "건너뛰기"
                            variant: AppButtonVariant.Ghost
                            textColor: AppColors.textSecondary
                            onClicked: panel.tour.skip()
                        }
                    }
                    Item {
                        width: 1
                        height: 4
                    }
                    Text {
                        objectName: "introTourTitle"
                        width: content.width
                        wrapMode: Text.Wrap
                        text: panel.tour ? panel.tour.title : ""
                        textFormat: Text.PlainText
                        font.family: AppTypography.title.font.family
                        font.pixelSize: 18
                        font.weight: Font.Bold
                        color: AppColors.textPrimary
                    }
                    Item {
                        width: 1
                        height: 4
                    }
                    Text {
                        objectName: "introTourText"
                        width: content.width
                        wrapMode: Text.Wrap
                        text: stepText.richText
                        textFormat: Text.StyledText
                        font.family: AppTypography.bodyMedium.font.family
                        font.pixelSize: 14
                        lineHeight: 1.5
                        color: AppColors.textSecondary
                        Accessible.name: stepText.spokenText
                    }
                    Item {
                        width: 1
                        height: 16
                    }
                    Column {
                        id: actionColumn
                        width: content.width
                        spacing: 8
                        visible: panel.tour !== null

                        AppButton {
                            objectName: "introTourNext"
                            visible: !(panel.tour && panel.tour.isLast)
                            enabled: panel.tour !== null && panel.tour.nextEnabled
                            width: actionColumn.width
                            fullWidth: true
                            text: "다음"
                            leadingIcon: AppIcons.arrowForward
                            leadingIconSize: 16
                            onClicked: panel.tour.next()
                        }
                        AppButton {
                            objectName: "introTourPass"
                            visible: panel.tour !== null && !panel.tour.isLast && panel.tour.pending
                            anchors.horizontalCenter: parent.horizontalCenter
                            text: "넘어가기"
                            variant: AppButtonVariant.Ghost
                            onClicked: panel.tour.next()
                        }
                        Repeater {
                            objectName: "introTourExits"
                            model: panel.tour && panel.tour.isLast ? panel.tour.exits : null

                            AppButton {
                                required property int exit
                                required property string label
                                required property string glyph
                                required property bool primary

                                objectName: "introTourExit"
                                width: actionColumn.width
                                fullWidth: true
                                text: label
                                variant: primary ? AppButtonVariant.Primary : AppButtonVariant.Outlined
                                leadingIcon: glyph
                                leadingIconSize: 16
                                onClicked: panel.tour.chooseExit(exit)
                            }
                        }
                        AppButton {
                            objectName: "introTourBrowse"
                            visible: panel.tour !== null && panel.tour.isLast
                            anchors.horizontalCenter: parent.horizontalCenter
                            text: "샘플 더 둘러보기"
                            variant: AppButtonVariant.Ghost
                            onClicked: panel.tour.browse()
                        }
                    }
                }
            }
        }
    }

    // Each step starts at its top.
    onStepChanged: scroller.contentY = 0
}

import QtQuick
import Tavoni.App
import Tavoni.Platform

// The screen of "/legal/:type": a legal document read from the web site, or the copy packed with the app with a
// note saying so, selectable and at the user's reading size.
Item {
    id: screen

    required property RoutePage route

    readonly property LegalScreenController controller: legal

    objectName: "legalScreen"

    LegalScreenController {
        id: legal
        objectName: "legalState"
        route: screen.route
    }

    Rectangle {
        anchors.fill: parent
        color: AppColors.background
    }

    MacWindowDragArea {
        id: header
        width: parent.width

        Rectangle {
            anchors.fill: parent
            color: AppColors.surface
        }
        Row {
            height: parent.height
            spacing: 4

            MacWindowControlsGap {
                gap: 16
            }
            AppIconButton {
                objectName: "legalBack"
                anchors.verticalCenter: parent.verticalCenter
                icon: AppIcons.back
                iconSize: 24
                tooltip: "뒤로가기"
                tint: AppColors.textPrimary
                onClicked: if (screen.route && screen.route.router)
                    screen.route.router.popOrGoHome()
            }
            Text {
                objectName: "legalTitle"
                anchors.verticalCenter: parent.verticalCenter
                text: legal.title
                font: AppTypography.reweighted(AppTypography.titleMedium, 700).font
                color: AppColors.textPrimary
            }
        }
        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: 1
            color: AppColors.border
        }
    }

    Item {
        id: body
        anchors.top: header.bottom
        anchors.bottom: parent.bottom
        width: parent.width

        AppLoadingPlaceholder {
            objectName: "legalLoading"
            anchors.fill: parent
            visible: legal.state === LegalScreenState.Loading
            message: "문서를 불러오는 중..."
        }

        AppErrorBanner {
            objectName: "legalFailed"
            anchors.fill: parent
            visible: legal.state === LegalScreenState.Failed
            centered: true
            message: "문서를 불러오는 중 오류가 발생했습니다."
            actionLabel: "다시 시도"
            actionHandler: () => legal.retry()
        }

        Flickable {
            id: scroller
            objectName: "legalDocument"
            anchors.fill: parent
            visible: legal.state === LegalScreenState.Ready
            contentWidth: width
            contentHeight: column.implicitHeight + 2 * column.pad.vertical
            boundsBehavior: Flickable.StopAtBounds
            clip: true

            Column {
                id: column

                readonly property readingPadding pad: MaxWidthRules.readingPadding(scroller.width, 24)

                x: pad.horizontal
                y: pad.vertical
                width: scroller.width - 2 * pad.horizontal
                spacing: 20

                Rectangle {
                    objectName: "legalPackedNote"
                    visible: legal.packed
                    width: parent.width
                    height: visible ? note.implicitHeight + 24 : 0
                    radius: 8
                    color: AppColors.surface
                    border.width: 1
                    border.color: AppColors.border

                    Text {
                        id: note
                        x: 12
                        y: 12
                        width: parent.width - 24
                        text: "인터넷에 연결되지 않아 앱에 저장된 판을 보여드려요. 연결된 뒤 다시 열면 최신 판을 확인할 수 있어요."
                        wrapMode: Text.Wrap
                        font: AppTypography.reweighted(AppTypography.smallLabel, 400).font
                        color: AppColors.textSecondary
                    }
                }

                AppMarkdown {
                    objectName: "legalMarkdown"
                    width: parent.width
                    text: legal.text
                    kind: "legal"
                    selectable: true
                    readingFactor: ReadingScaleStore.factor
                    baseStyle: ReadingTypography.scaledStyle("documentBody", ReadingScaleStore.factor)
                }
            }
        }
    }
}

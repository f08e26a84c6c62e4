pragma ComponentBehavior: Bound
import QtQuick
import Tavoni.App
import Tavoni.Platform

// The screen of "/consent": the documents a signed-in user still owes consent to, the age row for a new member,
// and "동의하고 시작하기". It never moves on by itself: once the consent is satisfied the router leaves it.
Item {
    id: screen

    required property RoutePage route

    readonly property ConsentScreenController controller: consent

    objectName: "consentScreen"

    ConsentScreenController {
        id: consent
        objectName: "consentState"
        screen: screen
        route: screen.route
    }

    Rectangle {
        anchors.fill: parent
        color: AppColors.background
    }

    // The whole body is the window's drag area.
    MacWindowDragArea {
        anchors.fill: parent
    }

    AppLoadingPlaceholder {
        objectName: "consentLoading"
        anchors.fill: parent
        visible: consent.state === ConsentScreenState.Loading
        message: "약관을 불러오는 중..."
    }

    AppErrorBanner {
        objectName: "consentLoadFailed"
        anchors.fill: parent
        visible: consent.state === ConsentScreenState.Failed
        centered: true
        message: "약관 정보를 불러오지 못했어요.\n네트워크를 확인하고 다시 시도해주세요."
        actionLabel: "다시 시도"
        actionHandler: () => consent.retry()
    }

    Flickable {
        id: body
        anchors.fill: parent
        visible: consent.state === ConsentScreenState.Ready
        contentWidth: width
        contentHeight: Math.max(height, box.implicitHeight + 96)
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        MaxWidthBox {
            id: box
            maxWidth: 440
            width: body.width - 48
            x: 24
            y: Math.max(48, (body.contentHeight - implicitHeight) / 2)

            Column {
                spacing: 0

                Text {
                    objectName: "consentTitle"
                    width: parent.width
                    text: "Tavoni 시작하기"
                    font: AppTypography.title.font
                    color: AppColors.textPrimary
                }
                Item {
                    width: 1
                    height: 8
                }
                Text {
                    width: parent.width
                    text: "서비스 이용을 위해 아래 약관에 동의해 주세요."
                    wrapMode: Text.Wrap
                    font: AppTypography.bodyMedium.font
                    color: AppColors.textSecondary
                }
                Item {
                    width: 1
                    height: 24
                }
                AppCard {
                    width: parent.width
                    contentInset: 16

                    Column {
                        width: parent.width

                        ConsentRow {
                            objectName: "consentAllRow"
                            width: parent.width
                            label: "전체 동의하기"
                            emphasised: true
                            checked: consent.allChecked
                            onToggled: checked => consent.setAll(checked)
                        }
                        Rectangle {
                            width: parent.width
                            height: 1
                            color: AppColors.border
                        }
                        Repeater {
                            model: consent.rows

                            ConsentRow {
                                required property string type
                                required label
                                required viewerType
                                required checked

                                objectName: "consentRow_" + type
                                width: parent.width
                                onToggled: value => consent.toggle(type, value)
                                onViewRequested: viewer => consent.openDocument(viewer)
                            }
                        }
                        ConsentRow {
                            objectName: "consentAgeRow"
                            visible: consent.newMember
                            width: parent.width
                            label: "(필수) 만 14세 이상입니다"
                            checked: consent.ageConfirmed
                            onToggled: checked => consent.setAgeConfirmed(checked)
                        }
                    }
                }
                Item {
                    width: 1
                    height: 24
                }
                AppButton {
                    objectName: "consentSubmit"
                    width: parent.width
                    fullWidth: true
                    text: "동의하고 시작하기"
                    enabled: consent.canSubmit || consent.submitting
                    loading: consent.submitting
                    onClicked: consent.submit()
                }
            }
        }
    }

    Row {
        x: 0
        y: 0
        height: 44
        spacing: 4

        MacWindowControlsGap {
            gap: 8
        }
        AppIconButton {
            objectName: "consentBackToLogin"
            anchors.verticalCenter: parent.verticalCenter
            icon: AppIcons.back
            iconSize: 24
            tooltip: "로그인 화면으로"
            tint: AppColors.textPrimary
            enabled: !consent.leaving
            onClicked: consent.backToLogin()
        }
    }
}

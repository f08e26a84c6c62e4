pragma ComponentBehavior: Bound
import QtQuick
import Tavoni.App
import Tavoni.Platform

// The page of "/settings": the deletion banner when the account is to be deleted, then the reading size, the
// account, the storage options, support and the version, in a column at most 600 wide.
Rectangle {
    id: screen

    required property RoutePage route

    readonly property SettingsController controller: screenState
    readonly property SettingsAccountFlows account: screenState.account
    readonly property StorageSettingsModel storage: screenState.storage
    // The reading scale notifier, whose label the text size item shows.
    readonly property var readingScale: scaleHandle.notifier

    objectName: "settingsScreen"
    // Sized by binding, not anchors: the router's page stack animates its pages and refuses anchored ones.
    width: parent ? parent.width : 0
    height: parent ? parent.height : 0
    color: AppColors.background

    SettingsController {
        id: screenState
        objectName: "settingsState"
        route: screen.route
    }

    ProviderHandle {
        id: scaleHandle
        provider: "readingScale"
    }

    MacWindowDragArea {
        id: header
        width: parent.width
        height: 56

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
                objectName: "settingsBack"
                anchors.verticalCenter: parent.verticalCenter
                icon: AppIcons.back
                iconSize: 24
                tooltip: "뒤로가기"
                tint: AppColors.textPrimary
                onClicked: if (screen.route && screen.route.router)
                    screen.route.router.popOrGoHome()
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: "설정"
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

    Flickable {
        id: scroller
        objectName: "settingsScroller"
        readonly property real side: Math.max(0, (width - 600) / 2)

        anchors.top: header.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        contentWidth: width
        contentHeight: content.implicitHeight + 32
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        Column {
            id: content
            x: scroller.side
            y: 16
            width: scroller.width - 2 * scroller.side
            spacing: 8

            AppErrorBanner {
                objectName: "deletionBanner"
                width: parent.width
                visible: screenState.deletionBanner !== ""
                message: screenState.deletionBanner
                actionLabel: "삭제 취소"
                actionHandler: () => screen.account.cancelDeletion()
            }

            AppSectionHeader {
                width: parent.width
                title: "보기"
            }
            AppCard {
                width: parent.width
                contentInset: 0

                SettingsItem {
                    objectName: "settingsTextSize"
                    width: parent.width
                    icon: "\ue245"
                    title: "글자 크기"
                    trailing: screen.readingScale ? screen.readingScale.label : ""
                    onTapped: screenState.openReadingScale()
                }
            }

            AppSectionHeader {
                width: parent.width
                title: "계정"
            }
            AppCard {
                width: parent.width
                contentInset: 0

                Column {
                    width: parent.width

                    SettingsItem {
                        objectName: "settingsLogout"
                        icon: "\ue879"
                        title: "로그아웃"
                        onTapped: screen.account.logout()
                    }
                    SettingsDivider {}
                    SettingsItem {
                        objectName: "settingsCancelDeletion"
                        icon: "\ue166"
                        title: "계정 삭제 취소"
                        onTapped: screen.account.cancelDeletion()
                    }
                    SettingsDivider {}
                    SettingsItem {
                        objectName: "settingsDeleteAccount"
                        icon: "\ue92b"
                        title: "계정 삭제"
                        danger: true
                        onTapped: screen.account.openDeleteDialog()
                    }
                }
            }

            AppSectionHeader {
                width: parent.width
                title: "저장공간"
            }
            AppCard {
                width: parent.width
                contentInset: 0

                Item {
                    width: parent.width
                    height: storageBody.height

                    Column {
                        id: storageBody
                        width: parent.width

                        Item {
                            visible: screen.storage && screen.storage.state === StorageSettingsState.Loading
                            width: parent.width
                            height: visible ? 24 + 64 : 0

                            AppLoadingPlaceholder {
                                anchors.centerIn: parent
                                inline: true
                                size: 24
                            }
                        }
                        AppErrorBanner {
                            objectName: "storageFailed"
                            visible: screen.storage && screen.storage.state === StorageSettingsState.Failed
                            width: parent.width
                            message: "저장공간 설정을 불러오지 못했어요."
                            actionLabel: "다시 시도"
                            actionHandler: () => screen.storage.load()
                        }
                        Column {
                            visible: screen.storage && screen.storage.state === StorageSettingsState.Ready
                            width: parent.width

                            SettingsSwitchRow {
                                objectName: "storageSaverSwitch"
                                title: "60일 미재생 자동 정리"
                                explanation: "60일 동안 재생하지 않은 강의의 오디오를 자동으로 삭제해요"
                                checked: screen.storage ? screen.storage.saverOn : false
                                onToggled: on => screen.storage.setSaverOn(on)
                            }
                            SettingsDivider {}
                            SettingsSwitchRow {
                                objectName: "wifiOnlySwitch"
                                title: "Wi-Fi에서만 음성 받기"
                                explanation: "켜면 기기에 없는 강의 음성을 Wi-Fi에서만 받아요. 끄면(기본) 모바일 데이터로도 바로 받아 재생해요"
                                checked: screen.storage ? screen.storage.wifiOnly : false
                                onToggled: on => screen.storage.setWifiOnly(on)
                            }
                        }
                    }
                }
            }

            AppSectionHeader {
                width: parent.width
                title: "지원"
            }
            AppCard {
                width: parent.width
                contentInset: 0

                Column {
                    width: parent.width

                    SettingsItem {
                        objectName: "settingsHelpChat"
                        icon: "\ue0b7"
                        title: "1:1 채팅 문의"
                        onTapped: screenState.openHelpChat()
                    }
                    SettingsDivider {}
                    SettingsItem {
                        objectName: "settingsReplayTour"
                        icon: "\ue042"
                        title: "사용법 다시 보기"
                        onTapped: screenState.replayTutorial()
                    }
                    SettingsDivider {
                        visible: screenState.updateSupported
                    }
                    SettingsItem {
                        objectName: "settingsUpdate"
                        visible: screenState.updateSupported
                        icon: "\ue863"
                        title: "업데이트 확인"
                        onTapped: screenState.checkForUpdates()
                    }
                    SettingsDivider {}
                    SettingsItem {
                        objectName: "settingsTerms"
                        icon: "\ue873"
                        title: "이용약관"
                        onTapped: screenState.openLegal("terms")
                    }
                    SettingsDivider {}
                    SettingsItem {
                        objectName: "settingsPrivacy"
                        icon: "\ue897"
                        title: "개인정보처리방침"
                        onTapped: screenState.openLegal("privacy")
                    }
                }
            }

            Text {
                objectName: "settingsVersion"
                width: parent.width
                topPadding: 16
                horizontalAlignment: Text.AlignHCenter
                text: screenState.versionLine
                textFormat: Text.PlainText
                font: AppTypography.caption.font
                color: AppColors.textHint
            }
        }
    }

    DeleteAccountDialog {
        account: screen.account
        visible: screen.account ? screen.account.deleteDialogOpen : false
    }
    DeletionScheduledDialog {
        account: screen.account
        visible: screen.account ? screen.account.scheduledDialogOpen : false
    }
}

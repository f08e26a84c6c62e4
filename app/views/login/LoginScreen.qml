pragma ComponentBehavior: Bound
import QtQuick
import Qt5Compat.GraphicalEffects
import Tavoni.App
import Tavoni.Platform

// The sign-in screen: the three browser sign-ins and, behind the separator row, the e-mail form. It only starts
// sign-ins and mirrors the sign-in state; the router takes the user on once the sign-in has gone through.
Rectangle {
    id: screen
    objectName: "loginScreen"
    // Sized by binding, not anchors: the router's page stack animates its pages and refuses anchored ones.
    width: parent ? parent.width : 0
    height: parent ? parent.height : 0
    color: AppTheme.screenBackground

    required property RoutePage route
    property bool showOAuthError: login.reachedAfterFailedBrowserSignIn(route)

    ProviderHandle {
        id: auth
        provider: "auth"
    }

    LoginController {
        id: login
        objectName: "loginController"
        notifier: auth.notifier
        showOAuthError: screen.showOAuthError
    }

    // Told once the first frame is on screen, when the screen is still there.
    Connections {
        id: firstFrame
        target: screen.Window.window
        function onAfterAnimating() {
            firstFrame.enabled = false;
            Qt.callLater(login.firstFrameShown);
        }
    }

    function submitEmail() {
        login.loginWithEmail(emailField.text, passwordField.text);
    }

    // The field with the keyboard's focus, kept in view while the window or a snack bar takes room.
    readonly property Item focusedField: emailField.focused ? emailField : passwordField.focused ? passwordField : null

    // Scrolls as little as it takes to show everything from the top of `first` to the bottom of `last`; the top wins
    // when both do not fit.
    function reveal(first, last) {
        const top = first.mapToItem(scroller.contentItem, 0, 0).y;
        const bottom = last.mapToItem(scroller.contentItem, 0, last.height).y;
        let y = scroller.contentY;
        if (bottom > y + scroller.height)
            y = bottom - scroller.height;
        if (top < y)
            y = top;
        scroller.contentY = Math.max(0, Math.min(y, scroller.contentHeight - scroller.height));
    }

    function revealFocusedField() {
        if (focusedField)
            reveal(focusedField, focusedField);
    }

    // The opened form starts at the e-mail field, with everything down to "로그인" in view.
    Connections {
        target: login
        function onEmailFormShownChanged() {
            if (!login.emailFormShown)
                return;
            content.forceLayout();
            emailField.input.forceActiveFocus(Qt.OtherFocusReason);
            screen.reveal(emailField, emailLoginButton);
        }
    }

    MacWindowDragArea {
        anchors.fill: parent

        Flickable {
            id: scroller
            objectName: "loginScroller"
            anchors.fill: parent
            // A snack bar covers the bottom of the window; what it covers is no place for a field.
            anchors.bottomMargin: SnackBarHost.coveredHeight
            contentWidth: width
            contentHeight: Math.max(height, content.implicitHeight)
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            onHeightChanged: screen.revealFocusedField()

            Column {
                id: content
                objectName: "loginContent"
                width: Math.max(0, Math.min(440, scroller.width - 64))
                x: (scroller.width - width) / 2
                y: Math.max(0, (scroller.height - implicitHeight) / 2)

                Item {
                    objectName: "appLogo"
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: 80
                    height: 80
                    Accessible.role: Accessible.Graphic
                    Accessible.name: "Tavoni 로고"

                    RectangularGlow {
                        anchors.fill: parent
                        anchors.topMargin: 8
                        anchors.bottomMargin: -8
                        glowRadius: 20
                        spread: 0
                        cornerRadius: 24 + glowRadius
                        color: AppColors.withOpacity(AppColors.accent, 0.15)
                    }

                    Image {
                        objectName: "appLogoImage"
                        anchors.fill: parent
                        source: "qrc:/tavoni/branding/app_icon.svg"
                        sourceSize.width: 160
                        sourceSize.height: 160
                        smooth: true
                        layer.enabled: true
                        layer.effect: OpacityMask {
                            maskSource: logoShape
                        }
                    }

                    Rectangle {
                        id: logoShape
                        anchors.fill: parent
                        radius: 24
                        visible: false
                    }
                }

                Item { width: 1; height: 24 }

                Text {
                    objectName: "wordMark"
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: "Tavoni"
                    textFormat: Text.PlainText
                    font.family: AppTheme.wordMarkFamily
                    font.pixelSize: 24
                    font.weight: Font.Bold
                    font.letterSpacing: -0.3
                    color: AppColors.textPrimary
                }

                Item { width: 1; height: 4 }

                Text {
                    objectName: "tagline"
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    textFormat: Text.StyledText
                    text: "<b>필기</b>는 두고, <b>강의</b>에 집중하세요"
                    font: AppTypography.bodyLarge.font
                    lineHeightMode: AppTypography.bodyLarge.lineHeightMode
                    lineHeight: AppTypography.bodyLarge.qmlLineHeight
                    color: AppColors.textSecondary
                }

                Item { width: 1; height: 48 }

                Column {
                    width: parent.width
                    spacing: 8

                    ProviderButton {
                        objectName: "kakaoLogin"
                        width: parent.width
                        text: "카카오로 시작하기"
                        color: "#FEE500"
                        textColor: "#3C1E1E"
                        enabled: !login.signingIn
                        onClicked: login.login("kakao")
                    }
                    ProviderButton {
                        objectName: "googleLogin"
                        width: parent.width
                        text: "Google로 시작하기"
                        color: AppColors.surface
                        textColor: AppColors.textPrimary
                        borderColor: AppColors.border
                        enabled: !login.signingIn
                        onClicked: login.login("google")
                    }
                    ProviderButton {
                        objectName: "appleLogin"
                        width: parent.width
                        text: "Apple로 시작하기"
                        color: "#000000"
                        textColor: "#FFFFFF"
                        iconSource: AppIcons.appleLogo
                        enabled: !login.signingIn
                        onClicked: login.login("apple")
                    }
                }

                Item { width: 1; height: 32 }

                EmailSeparator {
                    objectName: "emailToggle"
                    width: parent.width
                    onToggled: login.toggleEmailForm()
                }

                // Hidden, not destroyed, while closed: the typed text stays for the next opening.
                Column {
                    objectName: "emailForm"
                    width: parent.width
                    topPadding: 24
                    visible: login.emailFormShown

                    AppCard {
                        width: parent.width
                        contentInset: 16
                        radius: 10

                        Column {
                            width: parent.width

                            AppTextField {
                                id: emailField
                                objectName: "emailField"
                                width: parent.width
                                label: "이메일"
                                hint: "name@example.com"
                                inputMethodHints: Qt.ImhEmailCharactersOnly | Qt.ImhNoAutoUppercase
                                onFocusedChanged: screen.revealFocusedField()
                            }

                            Item { width: 1; height: 16 }

                            AppTextField {
                                id: passwordField
                                objectName: "passwordField"
                                width: parent.width
                                label: "비밀번호"
                                hint: "비밀번호를 입력하세요"
                                obscure: true
                                // The controller ignores a submit while a sign-in runs.
                                onSubmitted: screen.submitEmail()
                                onFocusedChanged: screen.revealFocusedField()
                            }

                            Item { width: 1; height: 24 }

                            AppButton {
                                id: emailLoginButton
                                objectName: "emailLoginButton"
                                width: parent.width
                                text: "로그인"
                                variant: AppButtonVariant.Primary
                                fullWidth: true
                                loading: login.signingIn
                                onClicked: screen.submitEmail()
                            }
                        }
                    }
                }

                Column {
                    objectName: "signingInProgress"
                    width: parent.width
                    topPadding: 24
                    visible: login.signingIn && !login.emailFormShown

                    AppLoadingPlaceholder {
                        anchors.horizontalCenter: parent.horizontalCenter
                        inline: true
                        size: 32
                    }

                    Item { width: 1; height: 8 }

                    Text {
                        objectName: "signingInText"
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: "로그인 중..."
                        textFormat: Text.PlainText
                        font: AppTypography.caption.font
                        color: AppColors.textSecondary
                    }

                    Item { width: 1; height: 4; visible: cancelButton.visible }

                    AppButton {
                        id: cancelButton
                        objectName: "cancelLoginButton"
                        anchors.horizontalCenter: parent.horizontalCenter
                        visible: login.canCancelPendingLogin
                        text: "취소"
                        variant: AppButtonVariant.Ghost
                        onClicked: login.cancelPendingLogin()
                    }
                }
            }
        }
    }
}

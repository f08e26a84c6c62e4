import QtQuick
import Tavoni.App

// One player of one video: a spinner while its page loads, then the page, or the error panel when it cannot play.
// A failed player stays failed; "다시 시도" asks for a new one.
Item {
    id: player

    required property string videoId
    // Where the video starts, in seconds.
    required property real startSeconds
    readonly property YoutubeDesktopController controller: desktop

    // A position the page reported, in seconds.
    signal position(real seconds)
    // A state code the page reported.
    signal stateCode(int code)
    // The user asked for a new player.
    signal retry

    YoutubeDesktopController {
        id: desktop
        objectName: "youtubeDesktop"
        videoId: player.videoId
        startSeconds: player.startSeconds
        onPosition: seconds => player.position(seconds)
        onStateCode: code => player.stateCode(code)
    }

    // The web view exists only in builds that carry it, so it is loaded by name; a view that cannot be made is a
    // missing engine.
    Loader {
        id: page
        objectName: "youtubePlayerPage"
        anchors.fill: parent
        active: desktop.viewWanted
        source: "YoutubePlayerWebPage.qml"
        onLoaded: desktop.start(page.item)
        onStatusChanged: {
            if (page.status === Loader.Error)
                desktop.start(null);
        }
    }

    // Over the page rather than instead of it: a page the engine thinks hidden slows its timers down.
    Rectangle {
        objectName: "youtubeDesktopLoading"
        anchors.fill: parent
        visible: !desktop.ready && desktop.error === ""
        color: "black"

        AppSpinner {
            anchors.centerIn: parent
            color: "white"
        }
    }

    Rectangle {
        objectName: "youtubeDesktopError"
        anchors.fill: parent
        visible: desktop.error !== ""
        color: AppColors.surface

        Column {
            anchors.centerIn: parent
            width: Math.min(implicitWidth, parent.width - 32)
            spacing: 12

            Text {
                objectName: "youtubeDesktopErrorMessage"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: desktop.error
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: AppTypography.bodyMedium.font
                color: AppColors.textPrimary
            }
            AppButton {
                objectName: "youtubeDesktopRetry"
                anchors.horizontalCenter: parent.horizontalCenter
                variant: AppButtonVariant.Secondary
                text: "다시 시도"
                onClicked: player.retry()
            }
            AppButton {
                objectName: "youtubeDesktopOpen"
                anchors.horizontalCenter: parent.horizontalCenter
                variant: AppButtonVariant.Primary
                text: "YouTube에서 보기"
                onClicked: desktop.openWatchPage()
            }
        }
    }
}

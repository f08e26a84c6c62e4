pragma ComponentBehavior: Bound
import QtQuick
import Tavoni.App

// The video player of one lecture: a fresh desktop player for a video that can play inside the app, else a panel
// that offers the video in the browser. Hiding it pauses the video, and so does a page pushed over its screen.
Item {
    id: player

    // The lecture's source: a link to the video or its bare id.
    property string sourceUrl
    // False only when the service said the video may not be embedded.
    property bool embeddable: true
    // The lecture's last known video position in seconds; read each time a player is made.
    property real startSeconds: 0

    // A position that passed the start gate, in seconds.
    signal position(real seconds)
    // A new play state, a YoutubePlayState value; only the latest of one frame arrives.
    signal playState(int state)
    // The player's first frame has been drawn.
    signal firstFrame

    // What the lecture screen seeks and pauses through.
    readonly property YoutubeEmbedController controller: embed

    function seekTo(seconds: real) {
        embed.seekTo(seconds);
    }
    function pause() {
        embed.pause();
    }

    YoutubeEmbedController {
        id: embed
        objectName: "youtubeEmbed"
        sourceUrl: player.sourceUrl
        embeddable: player.embeddable
        startSeconds: player.startSeconds
        shown: player.visible
        onPosition: seconds => player.position(seconds)
        onPlayState: value => player.playState(value)
        onFirstFrame: player.firstFrame()
    }

    Rectangle {
        anchors.fill: parent
        color: "black"
    }

    // A new key makes a new player; the old one goes with its web view.
    Repeater {
        model: embed.players

        YoutubeDesktopPlayer {
            id: desktop

            required property int playerKey

            objectName: "youtubeDesktopPlayer"
            anchors.fill: parent
            videoId: embed.videoId
            startSeconds: embed.playerStart
            onPosition: seconds => embed.reportPosition(seconds)
            onStateCode: code => embed.reportStateCode(code)
            onRetry: embed.retry()
            Component.onCompleted: embed.adoptPlayer(desktop.controller, desktop.playerKey)
        }
    }

    Rectangle {
        objectName: "youtubeFallback"
        anchors.fill: parent
        visible: embed.fallback
        color: AppColors.surface

        Column {
            anchors.centerIn: parent
            width: Math.min(implicitWidth, parent.width - 32)
            spacing: 12

            Text {
                objectName: "youtubeFallbackIcon"
                anchors.horizontalCenter: parent.horizontalCenter
                text: AppIcons.externalLink
                font.family: AppIcons.family
                font.pixelSize: 32
                color: AppColors.textSecondary
                Accessible.role: Accessible.Graphic
                Accessible.name: "외부 링크"
            }
            Text {
                objectName: "youtubeFallbackMessage"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: "이 영상은 앱 안에서 볼 수 없어요"
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: AppTypography.bodyMedium.font
                color: AppColors.textPrimary
            }
            Row {
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 8

                AppButton {
                    objectName: "youtubeFallbackRetry"
                    variant: AppButtonVariant.Secondary
                    text: "다시 시도"
                    onClicked: embed.retry()
                }
                AppButton {
                    objectName: "youtubeFallbackOpen"
                    variant: AppButtonVariant.Primary
                    text: "유튜브에서 보기"
                    onClicked: embed.openSource()
                }
            }
        }
    }
}

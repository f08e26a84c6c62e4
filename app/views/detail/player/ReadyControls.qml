pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Tavoni.App

// The controls of a loaded lecture in one of three layouts: one row (wide), two rows (phone), or play and the
// times (mini). The seek bar glides over jumps and its thumb pulses at every jump or start.
Item {
    id: controls

    required property AudioNotifier audio
    property int mode: PillMode.Phone

    signal miniTapped()
    signal playPressed()
    signal seekPressed()
    signal scrubbing(bool held)

    readonly property real durationMs: Math.max(1, audio.durationSeconds * 1000)
    readonly property real positionMs: audio.positionSeconds * 1000
    // Playback moves the position in small steps; a bigger leap is a jump the thumb glides over.
    property real previousPositionMs: positionMs
    property real glideStart: 0
    property real glideEnd: 0
    property real glideProgress: 1
    property real lastShown: 0
    property bool dragging: false
    property real thumbRadius: 6
    // The thumb's radius at the top of its pulse; the thumb keeps this much room at both ends of the track.
    readonly property real thumbPeakRadius: 8
    readonly property real shownValue: {
        const value = glide.running ? glideStart + (glideEnd - glideStart) * glideProgress : positionMs;
        return Math.min(Math.max(value, 0), durationMs);
    }
    onShownValueChanged: lastShown = shownValue

    // All three layouts stay made, so switching shape keeps the seek bar's state; only the current one is shown.
    readonly property Item shownLayout: mode === PillMode.Mini ? miniLayout : mode === PillMode.Wide ? wideLayout : phoneLayout
    implicitWidth: shownLayout.implicitWidth
    implicitHeight: shownLayout.implicitHeight

    NumberAnimation {
        id: glide
        target: controls
        property: "glideProgress"
        from: 0
        to: 1
        duration: AppMotion.reduced ? 0 : 450
    }
    SequentialAnimation {
        id: pulse
        NumberAnimation { target: controls; property: "thumbRadius"; to: controls.thumbPeakRadius; duration: AppMotion.reduced ? 0 : 200 }
        NumberAnimation { target: controls; property: "thumbRadius"; to: 6; duration: AppMotion.reduced ? 0 : 200 }
    }
    Connections {
        target: controls.audio
        function onPositionChanged() {
            const next = controls.positionMs;
            if (PlayerPillLogic.glides(controls.previousPositionMs, next, controls.dragging)) {
                controls.glideStart = controls.lastShown;
                controls.glideEnd = next;
                controls.glideProgress = 0;
                glide.restart();
            }
            controls.previousPositionMs = next;
        }
        function onPlayEpochChanged() {
            pulse.stop();
            controls.thumbRadius = 6;
            pulse.start();
        }
    }
    Component.onCompleted: lastShown = shownValue
    // The overlay must not stay stuck unfolded when the controls vanish under a held thumb.
    Component.onDestruction: if (dragging) scrubbing(false)
    onVisibleChanged: if (!visible && dragging) {
        dragging = false;
        scrubbing(false);
    }

    component PlayButton: T.AbstractButton {
        id: play
        objectName: "playButton"
        property real size: 36
        implicitWidth: size
        implicitHeight: size
        text: controls.audio.isPlaying ? "일시정지" : "재생"
        Accessible.name: text
        onPressed: controls.playPressed()
        onClicked: controls.audio.togglePlay()
        // Space presses the button itself; Enter and Return do the same.
        Keys.onReturnPressed: controls.audio.togglePlay()
        Keys.onEnterPressed: controls.audio.togglePlay()
        background: Rectangle {
            radius: width / 2
            color: play.down ? Qt.darker(AppColors.accent, 1.1) : AppColors.accent
            border.width: play.visualFocus ? 2 : 0
            border.color: AppColors.deepGreen
        }
        contentItem: Text {
            text: controls.audio.isPlaying ? AppIcons.pause : AppIcons.play
            font.family: AppIcons.family
            font.pixelSize: play.size >= 46 ? 24 : 20
            color: "white"
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            // The triangle's weight sits left of its box; nudged so it looks centred in the circle.
            leftPadding: controls.audio.isPlaying ? 0 : 3
        }
    }

    component SkipButton: T.AbstractButton {
        id: skip
        property real size: 32
        property bool ahead: false
        implicitWidth: size
        implicitHeight: size
        readonly property string tip: ahead ? "5초 앞으로" : "5초 뒤로"
        objectName: ahead ? "forwardButton" : "rewindButton"
        Accessible.name: tip
        onPressed: ahead ? controls.audio.forward() : controls.audio.rewind()
        Keys.onReturnPressed: ahead ? controls.audio.forward() : controls.audio.rewind()
        Keys.onEnterPressed: ahead ? controls.audio.forward() : controls.audio.rewind()
        background: Rectangle {
            radius: width / 2
            color: skip.down ? AppColors.surfaceMuted : "transparent"
            border.width: skip.visualFocus ? 2 : 0
            border.color: AppColors.accent
        }
        contentItem: Text {
            text: skip.ahead ? AppIcons.forward5 : AppIcons.replay5
            font.family: AppIcons.family
            font.pixelSize: skip.size >= 40 ? 24 : 20
            color: AppColors.textPrimary
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
        AppToolTip {
            text: skip.tip
            visible: skip.hovered
        }
    }

    component TimeText: Text {
        font.pixelSize: 12
        font.family: "monospace"
        color: AppColors.textSecondary
    }

    component SeekBar: T.Slider {
        id: bar
        objectName: "seekBar"
        from: 0
        to: controls.durationMs
        implicitHeight: 24
        implicitWidth: 200
        live: true
        onPressedChanged: {
            if (pressed) {
                controls.seekPressed();
                controls.dragging = true;
                controls.scrubbing(true);
            } else {
                controls.dragging = false;
                controls.scrubbing(false);
            }
        }
        onMoved: controls.audio.scrubTo(Math.trunc(value))
        Binding on value {
            when: !bar.pressed
            value: controls.shownValue
            restoreMode: Binding.RestoreNone
        }
        background: Item {
            Rectangle {
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width
                height: 3
                radius: 1.5
                color: AppColors.border
                Rectangle {
                    width: bar.visualPosition * parent.width
                    height: parent.height
                    radius: parent.radius
                    color: AppColors.accent
                }
            }
        }
        handle: Rectangle {
            // Centred on a point that stops short of both ends by the pulse's radius, so that even the pulse
            // stays inside the track, clear of the times beside it.
            x: controls.thumbPeakRadius + bar.visualPosition * (bar.availableWidth - 2 * controls.thumbPeakRadius)
                - width / 2
            y: (bar.height - height) / 2
            width: controls.thumbRadius * 2
            height: width
            radius: width / 2
            color: AppColors.accent
        }
    }

    RowLayout {
        id: wideLayout
        anchors.fill: parent
        visible: controls.shownLayout === wideLayout
        spacing: 4
        SkipButton { size: 32 }
        PlayButton { size: 36 }
        SkipButton { size: 32; ahead: true }
        TimeText { objectName: "positionText"; text: PlayerPillLogic.fmt(controls.positionMs); Layout.leftMargin: 4 }
        SeekBar {
            Layout.fillWidth: true
            Layout.minimumWidth: 60
            Layout.maximumWidth: 200
            Layout.preferredWidth: 200
        }
        TimeText { text: PlayerPillLogic.fmt(controls.audio.durationSeconds * 1000) }
        SpeedSelector { audio: controls.audio; Layout.leftMargin: 4 }
    }

    ColumnLayout {
        id: phoneLayout
        anchors.fill: parent
        visible: controls.shownLayout === phoneLayout
        spacing: 4
        RowLayout {
            spacing: 8
            Layout.fillWidth: true
            TimeText { objectName: "positionText"; text: PlayerPillLogic.fmt(controls.positionMs) }
            SeekBar { Layout.fillWidth: true; Layout.preferredWidth: 200 }
            TimeText { text: PlayerPillLogic.fmt(controls.audio.durationSeconds * 1000) }
        }
        Item {
            Layout.fillWidth: true
            implicitHeight: 46
            implicitWidth: buttons.implicitWidth + 2 * (speed.implicitWidth + 8)
            Row {
                id: buttons
                anchors.centerIn: parent
                spacing: 16
                SkipButton { size: 40; anchors.verticalCenter: parent.verticalCenter }
                PlayButton { size: 46 }
                SkipButton { size: 40; ahead: true; anchors.verticalCenter: parent.verticalCenter }
            }
            SpeedSelector {
                id: speed
                audio: controls.audio
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }

    Item {
        id: miniLayout
        anchors.fill: parent
        visible: controls.shownLayout === miniLayout
        implicitWidth: miniRow.implicitWidth + 8
        implicitHeight: miniRow.implicitHeight
        // Behind the play button, so a tap on the button plays and a tap anywhere else opens the panel.
        MouseArea {
            objectName: "miniPill"
            anchors.fill: parent
            onClicked: controls.miniTapped()

            AppFocusRing {
                radius: height / 2
                onActivated: controls.miniTapped()
            }
        }
        Row {
            id: miniRow
            spacing: 8
            PlayButton { size: 36 }
            TimeText {
                objectName: "miniTimes"
                anchors.verticalCenter: parent.verticalCenter
                text: PlayerPillLogic.fmt(controls.positionMs) + " / "
                      + PlayerPillLogic.fmt(controls.audio.durationSeconds * 1000)
            }
        }
    }
}

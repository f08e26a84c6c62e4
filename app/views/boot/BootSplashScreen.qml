import QtQuick

// Shown while the app starts, and as the boot route's page (BootPage) while the sign-in settles. Plain until the
// design kit brings its own spinner.
Rectangle {
    id: splash
    // Sized by binding, not anchors: the router's page stack animates its pages and refuses anchored ones.
    width: parent ? parent.width : 0
    height: parent ? parent.height : 0
    color: "#FAFAFA"

    Column {
        anchors.centerIn: parent
        spacing: 16

        Canvas {
            id: spinner
            objectName: "bootSpinner"
            anchors.horizontalCenter: parent.horizontalCenter
            width: 36
            height: 36
            onPaint: {
                const ctx = getContext("2d");
                ctx.reset();
                ctx.lineWidth = 4;
                ctx.lineCap = "round";
                ctx.strokeStyle = "#10B981";
                ctx.beginPath();
                ctx.arc(width / 2, height / 2, width / 2 - ctx.lineWidth, 0, Math.PI * 1.5);
                ctx.stroke();
            }

            RotationAnimator on rotation {
                from: 0
                to: 360
                duration: 1000
                loops: Animation.Infinite
                running: splash.visible
            }
        }

        Text {
            objectName: "bootSplashText"
            anchors.horizontalCenter: parent.horizontalCenter
            text: "불러오는 중..."
            font.family: "Pretendard"
            font.pixelSize: 14
            font.weight: Font.Normal
            lineHeight: 1.5
            color: "#1B1B1B"
        }
    }
}

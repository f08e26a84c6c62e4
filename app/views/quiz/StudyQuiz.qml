import QtQuick
import Tavoni.App

// The lecture's quiz on the study side. Stands in until the quiz screens land: it names the page.
Rectangle {
    id: quiz

    required property string lectureId

    objectName: "studyQuiz"
    color: AppColors.background

    Text {
        anchors.centerIn: parent
        text: "퀴즈"
        font: AppTypography.titleMedium.font
        color: AppColors.textSecondary
    }
}

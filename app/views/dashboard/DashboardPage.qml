pragma ComponentBehavior: Bound
import QtQuick
import Tavoni.App
import Tavoni.Platform

// The lecture list after sign-in: a row per card of the dashboard list with its title, status and length. The list
// brings itself up to date; the rows follow it.
Rectangle {
    id: page
    objectName: "dashboardPage"
    // Sized by binding, not anchors: the router's page stack animates its pages and refuses anchored ones.
    width: parent ? parent.width : 0
    height: parent ? parent.height : 0
    color: AppTheme.screenBackground

    required property RoutePage route

    ProviderHandle {
        id: dashboardList
        provider: "filteredLectures"
    }

    LectureListModel {
        id: lectures
        objectName: "lectureListModel"
        lectures: dashboardList.notifier
    }

    Column {
        id: header
        x: 24
        y: 24
        width: page.width - 48
        spacing: 8

        Text {
            text: "내 강의"
            font.family: AppTypography.title.family
            font.pixelSize: 24
            font.weight: 700
            color: AppColors.textPrimary
        }

        Text {
            objectName: "refreshError"
            visible: lectures.error !== ""
            text: lectures.error
            font.family: AppTypography.caption.family
            font.pixelSize: 13
            color: AppColors.danger
        }
    }

    ListView {
        id: list
        objectName: "lectureList"
        anchors.fill: parent
        anchors.topMargin: header.y + header.height + 16
        anchors.leftMargin: 24
        anchors.rightMargin: 24
        spacing: 8
        clip: true
        model: lectures
        visible: lectures.count > 0

        delegate: AppCard {
            id: row
            required property string title
            required property string detailText

            width: ListView.view.width
            height: 64

            Column {
                width: row.width - 2 * row.contentInset
                spacing: 4

                Text {
                    width: parent.width
                    text: row.title
                    elide: Text.ElideRight
                    font.family: AppTypography.cardTitle.family
                    font.pixelSize: 15
                    font.weight: 600
                    color: AppColors.textPrimary
                }

                Text {
                    width: parent.width
                    text: row.detailText
                    elide: Text.ElideRight
                    font.family: AppTypography.caption.family
                    font.pixelSize: 13
                    color: AppColors.textSecondary
                }
            }
        }
    }

    AppEmptyState {
        objectName: "lectureEmptyState"
        anchors.fill: list
        visible: lectures.count === 0
        title: lectures.loading ? "강의 목록을 불러오는 중이에요" : "아직 강의가 없어요"
        message: lectures.loading ? "" : "녹음하거나 파일을 올리면 여기에 강의가 생겨요."
    }
}

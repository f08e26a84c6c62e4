import QtQuick
import Tavoni.App

// The hint card that offers the guided tour of the app.
HomeHintCard {
    caption: "1분이면 돼요"
    title: "앱 사용법 둘러보기"
}

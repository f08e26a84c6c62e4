// The yardstick of the start-up benchmark: a Qt Quick window with a line of text, nothing else.

#include <QGuiApplication>
#include <QQmlApplicationEngine>

int main(int argc, char **argv)
{
    QGuiApplication application(argc, argv);
    QQmlApplicationEngine engine;
    engine.loadData(R"(
        import QtQuick
        Window {
            width: 1280
            height: 800
            visible: true
            Text {
                anchors.centerIn: parent
                text: "로그인"
                font.pixelSize: 24
            }
        }
    )");
    return engine.rootObjects().isEmpty() ? 1 : application.exec();
}

#include <gtest/gtest.h>

#ifdef TAVONI_TEST_GUI
#include <QGuiApplication>
using TestApplication = QGuiApplication;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif
#ifdef TAVONI_TEST_WEB_ENGINE
#include <QtWebEngineQuick/qtwebenginequickglobal.h>
#endif

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
#ifdef TAVONI_TEST_WEB_ENGINE
    // The engine's own sandbox refuses to run as root (as CI does), and only the software renderer draws its pages
    // in an offscreen window.
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND"))
        qputenv("QT_QUICK_BACKEND", "software");
    // As the host does: the engine starts before the application object.
    QtWebEngineQuick::initialize();
#endif
    TestApplication application(argc, argv);
    return RUN_ALL_TESTS();
}

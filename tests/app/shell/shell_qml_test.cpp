#include "app/shell/error_presenter.h"
#include "app/shell/snack_bar_host.h"
#include "platform/state/provider_handle.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>

#include <memory>

extern void qml_register_types_Tavoni_App();

namespace tavoni {
namespace {

class ShellQmlTest : public ::testing::Test
{
protected:
    ShellQmlTest()
    {
        static const bool registered = [] {
            qml_register_types_Tavoni_App();
            return true;
        }();
        Q_UNUSED(registered);
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        state::ProviderHandle::serve(engine, container);
    }
    ~ShellQmlTest() override { root.reset(); }

    QQuickItem *load(const char *type)
    {
        QQmlComponent component(&engine);
        component.setData(
            QByteArray("import QtQuick\nimport Tavoni.App\nItem { width: 480; height: 320\n ") + type + " {}\n}\n",
            QUrl());
        root.reset(qobject_cast<QQuickItem *>(component.create()));
        EXPECT_TRUE(root) << component.errorString().toStdString();
        return root.get();
    }

    template<typename T = QQuickItem> T *find(const char *name) const
    {
        return root ? root->findChild<T *>(QString::fromLatin1(name)) : nullptr;
    }
    QString textOf(const char *name) const
    {
        QObject *item = find<QObject>(name);
        return item ? item->property("text").toString() : QStringLiteral("(missing)");
    }
    static void click(QObject *button) { QMetaObject::invokeMethod(button, "clicked"); }

    QQmlEngine engine;
    state::Container container;
    std::unique_ptr<QQuickItem> root;
};

TEST_F(ShellQmlTest, TheSnackBarShowsTheMessageAndItsAction)
{
    ASSERT_TRUE(load("SnackBarOverlay"));
    EXPECT_FALSE(find("snackBar")->isVisible());

    QObject screen(&engine); // a screen of this run
    int retried = 0;
    ErrorPresenter::show(&screen, QStringLiteral("올리지 못했어요"), QStringLiteral("다시 시도"), [&] { ++retried; });
    EXPECT_TRUE(find("snackBar")->isVisible());
    EXPECT_EQ(textOf("snackBarMessage"), QStringLiteral("올리지 못했어요"));
    EXPECT_EQ(find("snackBar")->property("color").value<QColor>(), QColor(0xEF, 0x44, 0x44));
    ASSERT_TRUE(find("snackBarAction")->isVisible());
    EXPECT_EQ(textOf("snackBarAction"), QStringLiteral("다시 시도"));

    click(find<QObject>("snackBarAction"));
    EXPECT_EQ(retried, 1);
    EXPECT_FALSE(find("snackBar")->isVisible());

    ErrorPresenter::showSuccess(&screen, QStringLiteral("저장했어요"));
    EXPECT_EQ(find("snackBar")->property("color").value<QColor>(), QColor(0x10, 0xB9, 0x81));
    EXPECT_FALSE(find("snackBarAction")->isVisible());
}

} // namespace
} // namespace tavoni

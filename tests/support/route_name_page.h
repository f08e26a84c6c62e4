#pragma once

#include <QString>
#include <QUrl>

namespace tavoni::test {

/// The view of a route whose page only has to be there: it shows the route's name.
inline QUrl routeNamePage()
{
    return QUrl(QStringLiteral("qrc:/tavoni/test/RouteNamePage.qml"));
}

} // namespace tavoni::test

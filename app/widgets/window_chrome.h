#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace tavoni {

/// The measures of screen headers.
class MacWindowChrome : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    /// The height of every screen header.
    Q_PROPERTY(double headerHeight READ headerHeight CONSTANT)

public:
    using QObject::QObject;
    static constexpr double headerHeight() { return 44; }
};

} // namespace tavoni

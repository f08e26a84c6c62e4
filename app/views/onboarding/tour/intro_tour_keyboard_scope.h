#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace tavoni {

/// Whether an on-screen keyboard takes the bottom of the window, so the tour's panel steps aside while one is up.
/// The desktop has no such keyboard: the answer is always no, and the panel asks anyway so a platform with one only
/// has to answer here.
class IntroTourKeyboardScope : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool isUp READ isUp CONSTANT)

public:
    using QObject::QObject;

    bool isUp() const { return false; }
};

} // namespace tavoni

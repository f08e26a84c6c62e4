#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace tavoni {

/// The opacity of typing dot `dot` (0, 1, 2) at `cycle` (0 to 1) of the dots' 1.2 s loop: each dot brightens and
/// fades within 0.4 of the loop, the three windows starting 0.2 apart.
double typingDotOpacity(double cycle, int dot);

/// The typing dots' rule for QML.
class TypingDots : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    Q_INVOKABLE static double opacity(double cycle, int dot) { return typingDotOpacity(cycle, dot); }
};

} // namespace tavoni

#pragma once

#include "app/widgets/widget_enums.h"

#include <QColor>
#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace tavoni {

/// The colours of a status pill: its label in the variant's colour on a faint fill of the same colour.
struct AppStatusBadgeColors
{
    QColor label;
    QColor fill;

    friend bool operator==(const AppStatusBadgeColors &, const AppStatusBadgeColors &) = default;
};

AppStatusBadgeColors appStatusBadgeColors(AppStatusBadgeVariant::Value variant);

/// The status pill's colours as QML reads them; an unknown variant draws as primary.
class AppStatusBadgeStyle : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    Q_INVOKABLE QColor label(int variant) const;
    Q_INVOKABLE QColor fill(int variant) const;
};

} // namespace tavoni

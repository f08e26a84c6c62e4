#pragma once

#include "app/theme/process_singleton.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace tavoni {

/// Whether the desktop asks for high contrast. False until something that knows the desktop's answer sets it;
/// a desktop that says nothing is not asking.
class AppContrast : public QObject, public ProcessSingleton<AppContrast>
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool high READ high NOTIFY highChanged)

public:
    explicit AppContrast(QObject *parent);

    bool high() const { return m_high; }
    void setHigh(bool high);

Q_SIGNALS:
    void highChanged();

private:
    bool m_high = false;
};

} // namespace tavoni

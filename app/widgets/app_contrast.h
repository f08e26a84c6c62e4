#pragma once

#include "platform/state/provider.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

namespace tavoni {

/// Whether the desktop asks for high contrast. False until something that knows the desktop's answer sets it;
/// a desktop that says nothing is not asking.
class AppContrast : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool high READ high NOTIFY highChanged)

public:
    explicit AppContrast(QObject *parent);
    /// QML's instance: the one in the container serving `engine`.
    static AppContrast *create(QQmlEngine *engine, QJSEngine *);

    bool high() const { return m_high; }
    void setHigh(bool high);

Q_SIGNALS:
    void highChanged();

private:
    bool m_high = false;
};

/// The contrast setting of one run.
extern const state::Provider<AppContrast> appContrastProvider;

} // namespace tavoni

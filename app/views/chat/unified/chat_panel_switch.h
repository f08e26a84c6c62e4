#pragma once

#include "platform/async/guard.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace tavoni {

/// Whether a side drawer of past chats stands open: shared by the drawer and a header button outside it.
class ChatPanelSwitch : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool open READ open WRITE setOpen NOTIFY openChanged)

public:
    using QObject::QObject;

    bool open() const { return m_open; }
    void setOpen(bool open)
    {
        if (open == m_open)
            return;
        m_open = open;
        Q_EMIT openChanged();
    }
    Q_INVOKABLE void toggle()
    {
        async::guard(QStringLiteral("[ChatPanelSwitch] "), [&] { setOpen(!m_open); });
    }

Q_SIGNALS:
    void openChanged();

private:
    bool m_open = false;
};

} // namespace tavoni

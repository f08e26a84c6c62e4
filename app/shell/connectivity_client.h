#pragma once

#include "app/core/connectivity_result.h"
#include "platform/state/service.h"

#include <QObject>

#include <qcoro/qcorotask.h>

namespace tavoni {

/// The platform's connectivity service: the links now, and every change.
class ConnectivityClient : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    /// The links now; may throw when the platform cannot tell.
    virtual QCoro::Task<ConnectivityResults> checkConnectivity() = 0;
    /// Whether the platform reports the connection metered; a platform that does not say is not metered.
    virtual bool isMetered() const { return false; }

Q_SIGNALS:
    /// The links after a change; reports may repeat the previous one.
    void changed(const tavoni::ConnectivityResults &results);
};

/// The run's connectivity client: the platform's, or an empty service when this machine offers none (the app then
/// counts as online).
extern const state::ServiceProvider<ConnectivityClient> connectivityClientProvider;

} // namespace tavoni

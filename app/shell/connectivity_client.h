#pragma once

#include "platform/state/service.h"

#include <QList>
#include <QObject>

#include <qcoro/qcorotask.h>

namespace tavoni {

/// One active network link as the platform reports it; `none` means no link at all.
enum class ConnectivityResult { bluetooth, wifi, ethernet, mobile, vpn, other, none };

using ConnectivityResults = QList<ConnectivityResult>;

/// The platform's connectivity service: the links now, and every change.
class ConnectivityClient : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    /// The links now; may throw when the platform cannot tell.
    virtual QCoro::Task<ConnectivityResults> checkConnectivity() = 0;

Q_SIGNALS:
    /// The links after a change; reports may repeat the previous one.
    void changed(const tavoni::ConnectivityResults &results);
};

/// The run's connectivity client: the platform's, or an empty service when this machine offers none (the app then
/// counts as online).
extern const state::ServiceProvider<ConnectivityClient> connectivityClientProvider;

} // namespace tavoni

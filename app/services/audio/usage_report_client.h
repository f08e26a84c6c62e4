#pragma once

#include <qcoro/qcorotask.h>

#include <functional>

namespace tavoni {

class ApiService;

/// The backend client that usage reports go through. A report may be due before the run's client exists or the
/// session is restored (the start-up sweeps come first), so asking waits for both; it answers none while signed
/// out, and fails when this run will never have a client.
using UsageReportClient = std::function<QCoro::Task<ApiService *>()>;

} // namespace tavoni

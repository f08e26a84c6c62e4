#pragma once

#include <qcoro/qcorotask.h>

#include <functional>

namespace tavoni {

class ApiService;

/// The backend client that usage reports go through. A report may be due before the run's client exists (the
/// start-up sweeps come first), so asking waits for it; it fails when this run will never have one.
using UsageReportClient = std::function<QCoro::Task<ApiService *>()>;

} // namespace tavoni

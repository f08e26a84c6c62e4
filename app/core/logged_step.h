#pragma once

#include <qcoro/qcorotask.h>

#include <QString>

#include <functional>

namespace tavoni {

/// What the exception being handled says, for a log line. Only inside a catch block.
QString currentFailureText();

/// Waits for `work`, the step made only when it runs (so a step whose making throws is caught too). A failure is
/// logged as `failureLead` followed by what it says and answers false: a run of independent clean-up steps goes on
/// past the one that failed and still learns that something was left.
QCoro::Task<bool> loggedStep(QString failureLead, std::function<QCoro::Task<void>()> work);

} // namespace tavoni

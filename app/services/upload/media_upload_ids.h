#pragma once

#include "platform/ids/random_source.h"
#include "platform/time/instant.h"

#include <QString>

namespace tavoni {

// Identifiers the upload ledger makes on the device: a prefix, the time in milliseconds and a secure random
// number, so ids of one device sort by creation and never repeat across devices. The caller passes the time it
// read for the operation that makes the id.

/// "media_<ms>_<hex>": a new upload job.
QString newMediaJobId(time::Instant now, ids::RandomSource &random);
/// "pa_<mediaJobId>_<ms>_<hex>": a processing attempt of the job, sent to the backend.
QString newProcessingAttemptId(const QString &mediaJobId, time::Instant now, ids::RandomSource &random);
/// "exec_<ms>_<hex>": the fence of one claim.
QString newExecutionAttemptId(time::Instant now, ids::RandomSource &random);
/// "coordinator_<ms>_<hex>": the lease holder of one claim.
QString newLeaseOwner(time::Instant now, ids::RandomSource &random);

} // namespace tavoni

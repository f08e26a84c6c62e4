/*
 * Builds each ledger id from a fixed prefix, the caller's time and the random source through one
 * shared helper.
 */
#include "app/services/upload/media_upload_ids.h"

#include "platform/ids/ids.h"

namespace tavoni {

QString newMediaJobId(time::Instant now, ids::RandomSource &random)
{
    return ids::prefixedId(u"media", now.millis(), random);
}

QString newProcessingAttemptId(const QString &mediaJobId, time::Instant now, ids::RandomSource &random)
{
    // The job id becomes part of the prefix, so a job's attempts can be traced to it from the id
    // alone.
    return ids::prefixedId(QString(QStringLiteral("pa_") + mediaJobId), now.millis(), random);
}

QString newExecutionAttemptId(time::Instant now, ids::RandomSource &random)
{
    return ids::prefixedId(u"exec", now.millis(), random);
}

QString newLeaseOwner(time::Instant now, ids::RandomSource &random)
{
    return ids::prefixedId(u"coordinator", now.millis(), random);
}

} // namespace tavoni

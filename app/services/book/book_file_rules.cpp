/*
 * Decides by file name whether something is a book, with a job's page count as the fallback.
 */
#include "app/services/book/book_file_rules.h"

#include "app/core/supported_formats.h"
#include "app/data/media_upload_job_entity.h"

namespace tavoni {

std::optional<bool> isBookFile(const QString &path, const std::optional<QString> &originalFilename)
{
    if (originalFilename && !originalFilename->isEmpty())
        return SupportedFormats::isPdf(*originalFilename);
    if (path.isEmpty())
        return std::nullopt;
    return SupportedFormats::isPdf(path);
}

bool isBookJob(const MediaUploadJobEntity &job)
{
    // Tests for an answer, not for true: a name that is no PDF returns false without consulting
    // the page count.
    if (const std::optional<bool> byName = isBookFile(job.localPath.value(), job.originalFilename))
        return *byName;
    return job.pageCount.has_value();
}

} // namespace tavoni

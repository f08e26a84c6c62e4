#pragma once

#include <QString>

#include <optional>

namespace tavoni {

struct MediaUploadJobEntity;

/// Whether a file is a book (a PDF): tested on `originalFilename` when it is given and not empty, since an upload's
/// own copy may carry another name, else on `path`; none when there is neither.
std::optional<bool> isBookFile(const QString &path, const std::optional<QString> &originalFilename = std::nullopt);

/// Whether an upload job carries a book: its file names decide; a job without either is a book exactly when it has
/// a page count.
bool isBookJob(const MediaUploadJobEntity &job);

} // namespace tavoni

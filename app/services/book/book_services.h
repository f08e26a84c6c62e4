#pragma once

#include "platform/state/service.h"

#include <qcoro/qcorotask.h>

#include <QObject>
#include <QString>

#include <cstdint>
#include <optional>

namespace tavoni {

/// A PDF picked for a new book and checked: a PDF by name, at most 2 GiB, with a page count the host could read.
struct PickedPdf
{
    QString path;
    QString name;
    std::int64_t sizeBytes = 0;
    int pageCount = 0;
};

/// What the book upload sheet answers: the title and the chosen folder, none for the default folder.
struct BookUploadChoice
{
    QString title;
    std::optional<QString> folderId;
};

/// Books as the lecture clean-ups use them; the book install of the composition root serves them, tests hand
/// recording fakes.
class BookServices
{
public:
    virtual ~BookServices() = default;

    /// Drops the lecture's page and figure images from memory and from the image disk caches; never fails (a
    /// removal that fails is logged).
    virtual QCoro::Task<void> evictBook(QString lectureId) = 0;
    /// Deletes the lecture's stored book manifest, chapter summaries and overview in one write.
    virtual QCoro::Task<void> purge(QString lectureId) = 0;

    /// Picks one PDF over the screen `context` and checks it, showing its own messages; none when cancelled or
    /// refused.
    virtual QCoro::Task<std::optional<PickedPdf>> pickPdfForImport(QObject *context) = 0;
    /// The sheet that names a new book and picks its folder; none when cancelled.
    virtual QCoro::Task<std::optional<BookUploadChoice>> showBookUploadSheet(
        QObject *context, std::int64_t sizeBytes, QString fileName, QString initialTitle, int pageCount)
        = 0;
};

/// The run's book services; the composition root installs them (reading them from a container without them
/// throws).
extern const state::ServiceProvider<BookServices> bookServicesProvider;

} // namespace tavoni

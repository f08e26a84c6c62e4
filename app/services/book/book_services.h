#pragma once

#include "platform/state/service.h"

#include <qcoro/qcorotask.h>

#include <QString>

namespace tavoni {

/// Books as the lecture clean-ups use them. Until the book subsystem lands, the stand-ins of the composition root
/// answer as one with nothing cached; tests hand recording fakes.
class BookServices
{
public:
    virtual ~BookServices() = default;

    /// Drops the lecture's page and figure images from memory and from the image disk caches; never fails (a
    /// removal that fails is logged).
    virtual QCoro::Task<void> evictBook(QString lectureId) = 0;
    /// Deletes the lecture's stored book manifest, chapter summaries and overview in one write.
    virtual QCoro::Task<void> purge(QString lectureId) = 0;
};

/// The run's book services; the composition root installs them (reading them from a container without them
/// throws).
extern const state::ServiceProvider<BookServices> bookServicesProvider;

} // namespace tavoni

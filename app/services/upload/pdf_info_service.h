#pragma once

#include "platform/state/service.h"

#include <qcoro/qcorotask.h>

#include <QString>

#include <cstdint>
#include <exception>
#include <optional>

namespace tavoni {

namespace channels {
class Messenger;
}

/// This host has no page counter at all, as opposed to one that could not read a document.
class PdfInfoUnsupportedException : public std::exception
{
public:
    const char *what() const noexcept override { return "PdfInfoUnsupportedException"; }
};

/// The app's client of the host's PDF page counter. UI thread only; calls may overlap.
class PdfInfoService
{
public:
    /// `appEnd` is the app's end of the messenger; null for a host without channels (every count then throws
    /// PdfInfoUnsupportedException). It must outlive the service.
    explicit PdfInfoService(channels::Messenger *appEnd);

    /// The page count of the PDF at `path`; none when the host could not read it (damaged, locked by a password,
    /// missing) or counted no page. Throws PdfInfoUnsupportedException when the host has no page counter.
    QCoro::Task<std::optional<std::int64_t>> pageCount(QString path);

private:
    channels::Messenger *m_appEnd;
};

/// The run's page-count client; the composition root installs it over the host's messenger.
extern const state::ServiceProvider<PdfInfoService> pdfInfoServiceProvider;

} // namespace tavoni

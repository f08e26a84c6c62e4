#pragma once

#include "platform/http/client.h"
#include "platform/state/service.h"

#include <qcoro/qcorotask.h>

#include <QString>
#include <QUrl>

#include <chrono>
#include <optional>

namespace tavoni {

/// A legal document as a load found it.
struct LegalDocument
{
    /// Markdown; empty after a failed load.
    QString text;
    /// The copy packed with the app, shown because the web site gave nothing usable.
    bool packed = false;
    /// Why neither the web site nor the packed copy gave a text; none otherwise.
    std::optional<QString> failure;
};

/// The file a document type is kept under, on the web site and among the packed copies; the terms of use for a
/// type the app does not know.
QString legalFileNameFor(const QString &type);

/// Whether a web answer is the Markdown document and not, say, an error or sign-in page of the site: after leading
/// white space it must begin with "#", and an HTML page never counts.
bool looksLikeMarkdown(const QString &text);

/// Reads the legal documents from the web site, so the newest text shows without an app update, and falls back to
/// the copies packed with the app. Its own HTTP client sends nothing of the account or the app and never retries.
class LegalDocumentService
{
public:
    struct Options
    {
        /// The web site; documents lie under its "/legal/".
        QUrl webHost;
        /// Where the packed copies are read from.
        QString packedFolder = QStringLiteral(":/assets/legal/");
        std::chrono::milliseconds connectTimeout { std::chrono::seconds(4) };
        std::chrono::milliseconds receiveTimeout { std::chrono::seconds(4) };
        /// A legal text is a few dozen kilobytes; a larger answer is not the document.
        qint64 maxResponseBytes = qint64(2) * 1024 * 1024;
    };

    explicit LegalDocumentService(Options options);

    /// The document of `type`: the web copy when it looks like Markdown, else the packed copy, else a document
    /// with the failure. Never fails.
    QCoro::Task<LegalDocument> load(QString type);

private:
    QCoro::Task<std::optional<QString>> fetchFromWeb(QString fileName);
    LegalDocument packedCopy(const QString &fileName) const;
    const http::Client &client();

    Options m_options;
    std::optional<http::Client> m_client;
};

/// The run's legal documents; the composition root installs them.
extern const state::ServiceProvider<LegalDocumentService> legalDocumentServiceProvider;

} // namespace tavoni

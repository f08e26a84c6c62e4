/*
 * Loads a legal document by type, trying the web site first and the packed copy second. The type
 * is mapped to a file name once, and both sources use that name. A web attempt that throws a
 * standard exception, answers with another status or returns something other than Markdown is
 * logged and becomes an empty optional, which sends the load on to the packed copy. Only when that
 * copy cannot be opened does the result carry a failure.
 */
#include "app/services/legal/legal_document_service.h"

#include "app/services/installed_service.h"
#include "platform/log/log.h"

#include <QFile>

namespace tavoni {

namespace {

const QString legalDocumentServiceTag = QStringLiteral("[legal] ");

const QString termsFile = QStringLiteral("terms_of_service.md");

} // namespace

// Until a real service is installed, creating this one throws `std::logic_error` from
// `requireInstalled`.
const state::ServiceProvider<LegalDocumentService> legalDocumentServiceProvider { QStringLiteral("legalDocuments"),
    state::Lifetime::KeepAlive, requireInstalled<LegalDocumentService>("the legal documents") };

// The type itself never becomes part of a path; each value maps to one of three fixed names.
QString legalFileNameFor(const QString &type)
{
    if (type == QLatin1String("privacy"))
        return QStringLiteral("privacy_policy.md");
    if (type == QLatin1String("account_deletion"))
        return QStringLiteral("account_deletion.md");
    return termsFile;
}

bool looksLikeMarkdown(const QString &text)
{
    qsizetype start = 0;
    while (start < text.size() && text.at(start).isSpace())
        ++start;
    const QStringView rest = QStringView(text).mid(start);
    if (rest.isEmpty())
        return false;
    if (rest.startsWith(QLatin1String("<!doctype"), Qt::CaseInsensitive)
        || rest.startsWith(QLatin1String("<html"), Qt::CaseInsensitive))
        return false;
    return rest.startsWith(QLatin1Char('#'));
}

LegalDocumentService::LegalDocumentService(Options options)
    : m_options(std::move(options))
{
}

// `type` is taken by value so the coroutine owns it across suspension. The service must outlive a
// running load, since the fallback reads `m_options` after the await.
QCoro::Task<LegalDocument> LegalDocumentService::load(QString type)
{
    const QString fileName = legalFileNameFor(type);
    QCoro::Task<std::optional<QString>> fetching = fetchFromWeb(fileName);
    const std::optional<QString> web = co_await std::move(fetching);
    if (web)
        co_return LegalDocument { *web, false, std::nullopt };
    co_return packedCopy(fileName);
}

QCoro::Task<std::optional<QString>> LegalDocumentService::fetchFromWeb(QString fileName)
{
    try {
        http::Request request;
        QUrl url = m_options.webHost;
        // Appends to the host's own path, so a `webHost` path of `/app` gives
        // `/app/legal/terms_of_service.md`.
        url.setPath(url.path() + QStringLiteral("/legal/") + fileName);
        request.url = url;
        request.options.responseKind = http::ResponseKind::Bytes;
        request.options.maxResponseBytes = m_options.maxResponseBytes;
        QCoro::Task<http::Response> sending = client().send(std::move(request));
        const http::Response response = co_await std::move(sending);
        const QString text = QString::fromUtf8(response.body.toByteArray());
        // Status alone is not enough, because a site can answer 200 with an HTML page.
        if (response.status == 200 && looksLikeMarkdown(text))
            co_return text;
        log::write(legalDocumentServiceTag + QStringLiteral("웹 문서가 마크다운이 아니에요: ") + fileName);
    } catch (const std::exception &error) {
        log::write(legalDocumentServiceTag
            + QStringLiteral("웹 문서를 받지 못했어요 (%1): %2").arg(fileName, QString::fromUtf8(error.what())));
    }
    co_return std::nullopt;
}

LegalDocument LegalDocumentService::packedCopy(const QString &fileName) const
{
    // The folder and name are joined without a separator, so `packedFolder` must end with a slash.
    QFile file(m_options.packedFolder + fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        log::write(legalDocumentServiceTag + QStringLiteral("앱에 담긴 문서도 읽지 못했어요: ") + fileName);
        return { QString(), false, file.errorString() };
    }
    return { QString::fromUtf8(file.readAll()), true, std::nullopt };
}

// The timeouts are copied from `m_options` when the client is made, and later loads reuse that
// client.
const http::Client &LegalDocumentService::client()
{
    // Made at the first load and kept: separate from the backend's client, so no token or app header goes out.
    if (!m_client) {
        http::ClientOptions options;
        options.connectTimeout = m_options.connectTimeout;
        options.receiveTimeout = m_options.receiveTimeout;
        m_client.emplace(options);
    }
    return *m_client;
}

} // namespace tavoni

/*
 * Asks the host for a PDF's page count over a method channel and sorts the reply into a count, no
 * count or an exception.
 */
#include "app/services/upload/pdf_info_service.h"

#include "app/core/format_error.h"
#include "app/services/installed_service.h"
#include "platform/channels/method_channel.h"

namespace tavoni {

PdfInfoService::PdfInfoService(channels::Messenger *appEnd)
    : m_appEnd(appEnd)
{
}

QCoro::Task<std::optional<std::int64_t>> PdfInfoService::pageCount(QString path)
{
    // Thrown inside the coroutine, so the caller meets it when awaiting the task, not at the call.
    if (!m_appEnd)
        throw PdfInfoUnsupportedException();
    channels::EncodableMap arguments { { channels::EncodableValue(QStringLiteral("path")), path } };
    const channels::MethodChannel channel(*m_appEnd, QStringLiteral("com.tavoni.app/pdf_info"));
    QCoro::Task<channels::MethodReply> call = channel.invoke(QStringLiteral("pageCount"), std::move(arguments));
    const channels::MethodReply reply = co_await std::move(call);

    if (reply.isNotImplemented())
        throw PdfInfoUnsupportedException();
    // An error reply is no exception here: the caller gets none, just as for a null value.
    if (reply.isError() || reply.value().isNull())
        co_return std::nullopt;
    const std::optional<std::int64_t> pages = reply.value().toInt();
    if (!pages)
        throw FormatError(QStringLiteral("pageCount answered something other than a whole number"));
    // A reply of 0 also becomes none, so a count that is returned is at least 1.
    if (*pages < 1)
        co_return std::nullopt;
    co_return pages;
}

const state::ServiceProvider<PdfInfoService> pdfInfoServiceProvider { QStringLiteral("pdfInfoService"),
    state::Lifetime::KeepAlive, requireInstalled<PdfInfoService>("the PDF page-count client") };

} // namespace tavoni

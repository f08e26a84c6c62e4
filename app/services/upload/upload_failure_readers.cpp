/*
 * Turns a caught upload error into what a retry decision needs: the request that failed, the code,
 * texts and size limit in its body, the time to wait and the sentence for the user. The body
 * readers go through `objectBody` and check a value's type before converting it, so a malformed
 * answer ends as nullopt and not as an exception. `permanentRejectMessage` builds on those readers
 * and hands a usable limit to `fileTooLargeMessage`.
 */
#include "app/services/upload/upload_failure_readers.h"

#include "app/core/app_exception.h"
#include "app/core/backoff.h"
#include "app/core/json_value.h"
#include "app/core/request_error_mapping.h"
#include "platform/channels/method_call_error.h"

#include <QVariantMap>

#include <cmath>

namespace tavoni {

namespace {

const QString kFileTooLarge = QStringLiteral("FILE_TOO_LARGE");
const QString kFileTooShort = QStringLiteral("FILE_TOO_SHORT");
const QString kFileTooLong = QStringLiteral("FILE_TOO_LONG");

std::optional<QVariantMap> objectBody(const http::RequestFailure &failure)
{
    const QVariant body = failure.body();
    if (body.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    return body.toMap();
}

std::optional<QString> textOf(const QVariant &value)
{
    // `toString` would also turn a number into text; the type check keeps an "error" of 404 from
    // being read as the code "404".
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    return value.toString();
}

QString cannotProcessMessage()
{
    return QStringLiteral("이 파일은 정리할 수 없어요. 형식·크기·길이를 확인해주세요.");
}

} // namespace

const http::RequestFailure *uploadRequestFailureOf(const std::exception &error)
{
    // The pointer is to `error` itself here, so it is valid only while that exception lives.
    if (const auto *failure = dynamic_cast<const http::RequestFailure *>(&error))
        return failure;
    if (const auto *app = dynamic_cast<const AppException *>(&error))
        return &app->cause();
    return nullptr;
}

std::optional<QString> serverErrorCode(const http::RequestFailure &failure)
{
    const auto body = objectBody(failure);
    return body ? textOf(body->value(QStringLiteral("error"))) : std::nullopt;
}

std::optional<QString> serverErrorDetail(const http::RequestFailure &failure, const QString &key)
{
    const auto body = objectBody(failure);
    if (!body)
        return std::nullopt;
    // An empty text at the top level still counts as found; "details" is read only when the key is
    // missing here or holds another type.
    if (auto top = textOf(body->value(key)))
        return top;
    const QVariant details = body->value(QStringLiteral("details"));
    if (details.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    return textOf(details.toMap().value(key));
}

// Looks in the reverse order of `serverErrorDetail`. With 100 at the top level and the text "50"
// inside "details", the text replaces the 100, fails the number test and the answer is none.
std::optional<double> serverErrorNumber(const http::RequestFailure &failure)
{
    const auto body = objectBody(failure);
    if (!body)
        return std::nullopt;
    const QString key = QStringLiteral("max_size");
    QVariant value = body->value(key);
    // A value given inside "details" wins even when it is not a number: the server meant that one.
    const QVariant details = body->value(QStringLiteral("details"));
    if (details.typeId() == QMetaType::QVariantMap && !isJsonNull(details.toMap().value(key)))
        value = details.toMap().value(key);
    if (!isJsonNumber(value))
        return std::nullopt;
    return value.toDouble();
}

std::chrono::seconds retryAfterForRateLimit(const http::RequestFailure &failure)
{
    if (const auto hint = serverRetryAfterOf(failure))
        return std::chrono::duration_cast<std::chrono::seconds>(*hint);
    return std::chrono::minutes(1);
}

bool isStorageFullError(const std::exception &error)
{
    const auto *channelError = dynamic_cast<const channels::MethodCallError *>(&error);
    return channelError && channelError->code() == QLatin1String("UPLOAD_DISK_FULL");
}

QString permanentRejectMessage(const http::RequestFailure &failure, bool isRecording)
{
    const std::optional<QString> code = serverErrorCode(failure);
    // An absent code is unequal to each constant, so a body without one falls through to the
    // general sentence at the end.
    if (code == kFileTooLarge) {
        // A limit of zero or less would give a sentence such as "0MB", so it is treated like a
        // missing one.
        if (const auto limit = serverErrorNumber(failure); limit && *limit > 0)
            return fileTooLargeMessage(*limit);
        return QStringLiteral("파일이 너무 커서 올릴 수 없어요. 더 작은 파일로 올려주세요.");
    }
    if (code == kFileTooShort && isRecording)
        return QStringLiteral("녹음이 30초보다 짧아 정리할 수 없어요. 「취소」를 눌러 지워 주세요.");
    // A recording that is too short has already returned above; what arrives here is another file
    // that is too short, or anything too long.
    if (code == kFileTooShort || code == kFileTooLong)
        return serverMessageOf(failure).value_or(cannotProcessMessage());
    return cannotProcessMessage();
}

QString fileTooLargeMessage(double maxBytes)
{
    constexpr double mebibyte = 1024.0 * 1024.0;
    constexpr double gibibyte = mebibyte * 1024.0;
    QString limit;
    if (maxBytes < gibibyte) {
        limit = QString::number(std::round(maxBytes / mebibyte), 'f', 0) + QStringLiteral("MB");
    } else {
        const double gigabytes = maxBytes / gibibyte;
        // Decides whether a decimal is shown: 2147483648 bytes is exactly 2 and gives "2GB", while
        // 1610612736 bytes is 1.5 and gives "1.5GB".
        const bool whole = gigabytes == std::trunc(gigabytes);
        limit = QString::number(gigabytes, 'f', whole ? 0 : 1) + QStringLiteral("GB");
    }
    return QStringLiteral("파일이 너무 커요. ") + limit + QStringLiteral("까지 올릴 수 있어요.");
}

} // namespace tavoni

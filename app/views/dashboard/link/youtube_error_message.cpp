/*
 * Turns a failed link step, held as an `exception_ptr`, into one Korean sentence. Helpers rethrow
 * the pointer locally to learn the exception's type and answer null or false for types they do not
 * know. `youtubeErrorMessage` tries its cases in order and the first match wins: an expired wait,
 * a failed connection, two 404 codes, then the server's own message or `kFallback`.
 */
#include "app/views/dashboard/link/youtube_error_message.h"

#include "app/core/request_error_mapping.h"
#include "app/services/upload/upload_failure_readers.h"
#include "platform/async/delay.h"
#include "platform/http/request_failure.h"

namespace tavoni {

namespace {

using Kind = http::RequestFailure::Kind;

const QString kFallback = QStringLiteral("유튜브 영상을 정리하지 못했어요. 링크를 확인하고 다시 시도해주세요.");

/// The request failure `error` holds, directly or inside an application failure; null for any other failure.
const http::RequestFailure *requestFailureIn(const std::exception_ptr &error)
{
    // Rethrowing a null `exception_ptr` is undefined behaviour, so it has to be ruled out first.
    if (!error)
        return nullptr;
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &caught) {
        return uploadRequestFailureOf(caught);
    } catch (...) {
    }
    return nullptr;
}

bool isRunnerTimeout(const std::exception_ptr &error)
{
    if (!error)
        return false;
    try {
        std::rethrow_exception(error);
    } catch (const async::TimeoutError &) {
        return true;
    } catch (...) {
    }
    return false;
}

/// The server answered 404 with the error code `code`.
bool isNotFoundWith(const http::RequestFailure *failure, QLatin1String code)
{
    // Accepts a null `failure`, so callers can pass on what `requestFailureIn` gave them without a
    // test of their own.
    return failure && failure->hasResponse() && failure->status() == 404 && serverErrorCode(*failure) == code;
}

} // namespace

bool isYoutubeWaitTimeout(const std::exception_ptr &error)
{
    if (isRunnerTimeout(error))
        return true;
    const http::RequestFailure *failure = requestFailureIn(error);
    return failure && (failure->kind() == Kind::SendTimeout || failure->kind() == Kind::ReceiveTimeout);
}

QString youtubeErrorMessage(const std::exception_ptr &error, bool committing, bool folderChosen)
{
    if (isYoutubeWaitTimeout(error)) {
        return committing ? QStringLiteral("시간이 오래 걸려요. 강의 목록에서 확인해 주세요.")
                          : QStringLiteral("연결이 느려 영상 정보를 받지 못했어요. 다시 시도해주세요.");
    }
    const http::RequestFailure *failure = requestFailureIn(error);
    // `isYoutubeWaitTimeout` leaves this kind out, so it gets its own sentence here.
    if (failure && failure->kind() == Kind::ConnectionTimeout) {
        return committing ? QStringLiteral("연결이 안 돼 정리를 시작하지 못했어요. 다시 시도해주세요.")
                          : QStringLiteral("연결이 안 돼 영상 정보를 받지 못했어요. 다시 시도해주세요.");
    }
    // With no folder chosen, a 404 with FOLDER_NOT_FOUND matches neither this test nor the next,
    // which compares the whole code, and ends with the server's message or `kFallback`.
    if (committing && folderChosen && isNotFoundWith(failure, QLatin1String("FOLDER_NOT_FOUND")))
        return QStringLiteral("고른 폴더가 없어졌어요. 폴더를 다시 골라 주세요.");
    if (committing && isNotFoundWith(failure, QLatin1String("NOT_FOUND")))
        return QStringLiteral("영상을 찾을 수 없어요. 강의는 만들어지지 않았어요 — 링크를 확인해 주세요.");
    return serverMessageOf(error).value_or(kFallback);
}

} // namespace tavoni

#include "app/views/dashboard/new/picked_media_check.h"

#include "app/services/upload/media_duration_probe.h"
#include "app/services/upload/media_length_limits.h"
#include "app/shell/error_presenter.h"
#include "app/widgets/loading_dialog.h"
#include "app/widgets/screen_dialogs.h"
#include "platform/async/delay.h"
#include "platform/log/log.h"
#include "platform/state/container.h"

#include <chrono>
#include <optional>

namespace tavoni {

namespace {

// Past the probe's own deadline, so the spinner is cut short only when a reading hangs beyond it.
constexpr async::Micros readLimit = std::chrono::seconds(30);

std::optional<QString> refusalOf(const MediaReading &reading)
{
    if (reading.kind == MediaReading::Kind::notMedia)
        return QStringLiteral("소리를 읽을 수 없는 파일이에요. 다른 파일을 선택해 주세요.");
    if (reading.kind == MediaReading::Kind::media && reading.seconds)
        return mediaLengthRefusal(*reading.seconds);
    return std::nullopt;
}

} // namespace

QCoro::Task<bool> acceptPickedMedia(DashboardScope scope, QPointer<state::Container> run, QString path)
{
    if (!run || !scope.mounted())
        co_return false;
    MediaProbe *probe = run->read(mediaProbeProvider)->get();
    MediaReading reading;
    try {
        // The probe only starts the reading here; the reading itself holds nothing of it.
        async::Future<MediaReading> read = runWithLoadingDialog<MediaReading>(
            scope.screen, [probe, path] { return async::toFuture(probe->read(path)); }, readLimit);
        reading = co_await read;
    } catch (const async::TimeoutError &) {
        log::write(QStringLiteral("[NewLecture] 파일 읽기 시간 초과, 길이 확인은 업로드로 미룬다"));
    }
    if (!scope.mounted())
        co_return false;
    if (const std::optional<QString> refusal = refusalOf(reading)) {
        ErrorPresenter::show(scope.dialogs->context(), *refusal);
        co_return false;
    }
    co_return true;
}

} // namespace tavoni

/*
 * Runs the video link flow from consent to the final snack bar: ask for the link, fetch its
 * preview, have it confirmed, create the lecture. `start` lets one run through at a time, and
 * `runYoutubeLinkFlow` does the steps in order, each needing the result of the one before. Screen
 * and container can vanish during any wait, so both are tested again after each one, and the flow
 * ends silently when either is gone. Request failures are kept in one `exception_ptr` and go to
 * `reportFailure`.
 */
#include "app/views/dashboard/link/youtube_link_flow.h"

#include "app/core/ai_consent_required.h"
#include "app/services/api/api_service.h"
#include "app/services/library/lecture_repository.h"
#include "app/services/session/refresh_guard.h"
#include "app/shell/error_presenter.h"
#include "app/views/dashboard/actions/ai_consent_prompts.h"
#include "app/views/dashboard/actions/lecture_refresh.h"
#include "app/views/dashboard/link/youtube_error_message.h"
#include "app/views/dashboard/link/youtube_link_dialogs.h"
#include "app/widgets/loading_dialog.h"
#include "app/widgets/screen_dialogs.h"
#include "platform/log/log.h"
#include "platform/state/container.h"

#include <chrono>

namespace tavoni {

namespace {

using namespace std::chrono_literals;

const QString youtubeLinkFlowTag = QStringLiteral("[YoutubeLink] ");

constexpr async::Micros previewLimit = 35s;
constexpr async::Micros creationLimit = 45s;
/// The list sync after a creation; it only hurries what the list's own sync brings anyway.
constexpr async::Micros syncLimit = 32s;

/// Clears the running mark however the flow ends.
struct BusyMark
{
    // Shared with the flow object, so the flag still exists to be cleared if that object is
    // destroyed while its coroutine waits.
    std::shared_ptr<bool> busy;
    ~BusyMark() { *busy = false; }
};

/// The one snack bar a failed preview (`committing` false) or creation ends with. A creation that ran out of time
/// may still be made on the server, so the list is asked to look again.
void reportFailure(const DashboardScope &scope, const QPointer<state::Container> &run, const std::exception_ptr &error,
    bool committing, bool folderChosen)
{
    log::write(youtubeLinkFlowTag
        + (committing ? QStringLiteral("강의 만들기 실패: ") : QStringLiteral("미리보기 실패: "))
        + async::describeFailure(error));
    if (!scope.mounted())
        return;
    // Comes before the sentences because `youtubeErrorMessage` has none for missing consent; the
    // prompt replaces the snack bar.
    if (isAiConsentRequired(error)) {
        showAiConsentRequired(scope.dialogs, run);
        return;
    }
    // A connection timeout does not count here: the request never reached the server, so there is
    // no lecture to look for.
    if (committing && isYoutubeWaitTimeout(error))
        requestLectureRefresh(run, youtubeLinkFlowTag);
    ErrorPresenter::show(scope.dialogs->context(), youtubeErrorMessage(error, committing, folderChosen));
}

/// Syncs the lecture list after the server made the lecture, unless another account is signed in by then.
AfterCommittedStage syncForSameAccount(QPointer<LectureRepository> lectures, AccountStamp stamp)
{
    // Both tests run when the stage starts, not when it is built, so a change of account during
    // the creation is noticed. A skipped sync counts as finished at once.
    return AfterCommittedStage { [lectures, stamp]() -> async::Future<void> {
                                    if (!lectures || !RefreshGuard::isCurrentAccount(stamp))
                                        return async::Future<void>::ready();
                                    return async::toFuture(lectures->syncAfterServerChange());
                                },
        syncLimit };
}

QCoro::Task<void> runYoutubeLinkFlow(QPointer<state::Container> run, DashboardScope scope)
{
    QCoro::Task<bool> gate = passAiConsentGate(scope, run);
    const bool consented = co_await std::move(gate);
    if (!consented || !scope.mounted() || !run)
        co_return;

    QCoro::Task<std::optional<QString>> asking = run->read(youtubeLinkDialogsProvider)->get()->askLink(scope.screen);
    const std::optional<QString> link = co_await std::move(asking);
    if (!link || !scope.mounted() || !run)
        co_return;

    const QPointer<ApiService> api = run->read(apiServiceProvider);
    std::optional<YoutubePreview> preview;
    std::exception_ptr failure;
    try {
        // The lambda captures the client as a QPointer and the link by value, so it depends on
        // neither the container nor this coroutine's locals.
        async::Future<YoutubePreview> fetching = runWithLoadingDialog<YoutubePreview>(
            scope.screen,
            [api, typed = *link]() -> async::Future<YoutubePreview> {
                if (!api)
                    throw std::runtime_error("the backend client is gone");
                return async::toFuture(api->getYoutubePreview(typed));
            },
            previewLimit);
        preview = co_await fetching;
    } catch (...) {
        failure = std::current_exception();
    }
    // Tested before the failure is looked at: once the screen is gone, neither outcome is
    // reported.
    if (!scope.mounted() || !run)
        co_return;
    if (failure) {
        reportFailure(scope, run, failure, false, false);
        co_return;
    }

    // `preview` has a value here, since a fetch that threw has already returned above. It is
    // passed as a copy because its `canonicalUrl` is needed again for the creation.
    QCoro::Task<std::optional<YoutubeIngestChoice>> confirming
        = run->read(youtubeLinkDialogsProvider)->get()->confirmPreview(scope.screen, *preview);
    const std::optional<YoutubeIngestChoice> choice = co_await std::move(confirming);
    if (!choice || !scope.mounted() || !run)
        co_return;

    // Stamped before the request goes out, so the later sync is compared with the account that
    // asked for the lecture and not with one signed in meanwhile.
    const AccountStamp stamp = RefreshGuard::captureAccount();
    const QPointer<LectureRepository> lectures = run->read(lectureRepositoryProvider);
    // The server's form of the address is preferred; the link the user gave stands in when the
    // preview has none.
    const QString url = preview->canonicalUrl.isEmpty() ? *link : preview->canonicalUrl;
    std::optional<YoutubeIngestResult> created;
    try {
        async::Future<YoutubeIngestResult> creating = runWithLoadingDialog<YoutubeIngestResult>(
            scope.screen,
            [lectures, folderId = choice->folderId, url]() -> async::Future<YoutubeIngestResult> {
                if (!lectures)
                    throw std::runtime_error("the lecture list is gone");
                return async::toFuture(lectures->createYoutubeLecture(folderId, url));
            },
            creationLimit, syncForSameAccount(lectures, stamp));
        created = co_await creating;
    } catch (...) {
        // `failure` was still null before this try, as a preview failure ends the flow earlier, so
        // a value here belongs to the creation.
        failure = std::current_exception();
    }
    if (!scope.mounted() || !run)
        co_return;
    if (failure) {
        // Passing on whether a folder was picked allows the sentence about a vanished folder,
        // which would make no sense to a user who chose none.
        reportFailure(scope, run, failure, true, choice->folderId.has_value());
        co_return;
    }
    // A video that already has a lecture counts as a success too and differs only in its wording.
    ErrorPresenter::showSuccess(scope.dialogs->context(),
        created->alreadyExisted ? QStringLiteral("이미 정리 중인 영상이에요.")
                                : QStringLiteral("유튜브 영상 정리를 시작했어요."));
}

} // namespace

YoutubeLinkFlow::YoutubeLinkFlow(QPointer<state::Container> run)
    : m_run(std::move(run))
{
}

QCoro::Task<void> YoutubeLinkFlow::start(DashboardScope scope)
{
    // Tested and set before the first wait, so two starts in a row run one flow.
    if (*m_busy)
        co_return;
    *m_busy = true;
    // Made only after the test above, so a refused start has no mark whose destructor could clear
    // the flag of the flow still running.
    const BusyMark mark { m_busy };
    // The flow is a free function with its own copy of `m_run`, so its later steps do not reach
    // back into this object.
    QCoro::Task<void> flow = runYoutubeLinkFlow(m_run, std::move(scope));
    co_await std::move(flow);
}

} // namespace tavoni

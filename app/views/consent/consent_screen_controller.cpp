/*
 * Turns the marks on the consent rows into recorded consents by driving three coroutines, one to
 * load, one to send and one to sign out. componentComplete() builds a Services bundle from the
 * container and hands it to start(), which subscribes to account changes and calls begin() to
 * clear the state and load. The coroutines hold the controller through a QPointer and share
 * m_marks with the QML-facing setters; m_run tells one fresh start from the next. State reaches
 * the view through changed(), which updates the row model and then signals.
 */
#include "app/views/consent/consent_screen_controller.h"

#include "app/providers/auth_notifier.h"
#include "app/services/api/api_service.h"
#include "app/services/telemetry/acquisition_reporter.h"
#include "app/shell/error_presenter.h"
#include "app/views/consent/acquisition_survey.h"
#include "app/views/root/logout_flow.h"
#include "app/widgets/screen_dialogs.h"
#include "platform/async/guard.h"
#include "platform/async/spawn.h"
#include "platform/http/request_failure.h"
#include "platform/ids/random_source.h"
#include "platform/log/log.h"
#include "platform/router/route_page.h"
#include "platform/router/router.h"
#include "platform/state/container.h"
#include "platform/state/provider_handle.h"

namespace tavoni {

namespace {

const QString consentScreenControllerTag = QStringLiteral("[consent] ");

// True only for status 410 with a map body whose "error" is "ACCOUNT_GONE"; a 410 with another
// error, or a failure of another type, counts as an ordinary failure.
bool isAccountGone(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const http::RequestFailure &request) {
        const QVariant body = request.body();
        return request.status() == 410 && body.typeId() == QMetaType::QVariantMap
            && body.toMap().value(QStringLiteral("error")).toString() == u"ACCOUNT_GONE";
    } catch (...) {
        return false;
    }
}

} // namespace

ConsentScreenController::ConsentScreenController(QObject *parent)
    : QObject(parent)
{
}

ConsentScreenController::~ConsentScreenController()
{
    // Cut here while the members still exist; QObject's own destructor would drop the connection
    // only after they are destroyed.
    disconnect(m_authConnection);
}

void ConsentScreenController::setScreen(QQuickItem *screen)
{
    async::guard(consentScreenControllerTag, [&] {
        if (screen == m_screen)
            return;
        m_screen = screen;
        Q_EMIT inputsChanged();
    });
}

router::RoutePage *ConsentScreenController::route() const
{
    return m_route;
}

void ConsentScreenController::setRoute(router::RoutePage *route)
{
    async::guard(consentScreenControllerTag, [&] {
        if (route == m_route)
            return;
        m_route = route;
        Q_EMIT inputsChanged();
    });
}

void ConsentScreenController::componentComplete()
{
    async::guard(consentScreenControllerTag, [&] {
        // Services given earlier through start() are kept. Without a container the screen stays
        // unstarted, and submit(), retry(), backToLogin() and openDocument() do nothing.
        if (m_started)
            return;
        if (state::Container *run = state::containerServing(this))
            start(servicesFrom(*run));
    });
}

void ConsentScreenController::start(Services services)
{
    m_services = std::move(services);
    m_started = true;
    // This callback and push may be empty; the others are called without a check.
    if (m_services.followAccount)
        m_services.followAccount(async::guarded(consentScreenControllerTag, [this] { accountMayHaveChanged(); }));
    begin();
}

void ConsentScreenController::begin()
{
    // The new number makes load() and send() of earlier runs fail isCurrent() after their next
    // wait.
    ++m_run;
    m_accountId = m_services.currentUserId();
    m_marks = ConsentMarks {};
    m_marks.pending = sortByKnownOrder(m_services.pendingConsents());
    for (const QString &type : std::as_const(m_marks.pending))
        m_marks.checked.insert(type, false);
    m_surveyAnswer.reset();
    m_submitting = false;
    m_leaving = false;
    m_state = ConsentScreenState::loading;
    changed();
    async::spawn(load(QPointer(this), m_run), consentScreenControllerTag);
}

// A sign-in state change with the same user id is ignored, which keeps the marks the user has set.
void ConsentScreenController::accountMayHaveChanged()
{
    // Another account is another screen: nothing of the last one's marks or answers carries over.
    if (m_started && m_services.currentUserId() != m_accountId)
        begin();
}

// Both tests are needed. If account A starts run 1, B run 2 and A again run 3, a late answer from
// run 1 matches the account but not the number; the account test catches a switch for which
// begin() has not run yet.
bool ConsentScreenController::isCurrent(int run) const
{
    return run == m_run && m_services.currentUserId() == m_accountId;
}

void ConsentScreenController::changed()
{
    // The rows are brought up to date first, so handlers of viewChanged find the model and the
    // properties in step.
    m_rows.show(m_marks.pending, m_marks.checked);
    Q_EMIT viewChanged();
}

QCoro::Task<void> ConsentScreenController::load(QPointer<ConsentScreenController> self, int run)
{
    try {
        // Copied into the coroutine's frame, so the callbacks outlive the controller if it is
        // destroyed during a wait.
        const Services services = self->m_services;
        // The sign-in state may name no owed documents; then the server is asked. After a failure
        // that came later than that answer, a retry finds pending filled and does not ask again.
        const bool askOwed = self->m_marks.pending.isEmpty();
        // QCoro tasks start when called, so creating both before the first co_await lets the
        // requests overlap.
        QCoro::Task<QMap<QString, QString>> askingVersions = services.legalVersions();
        std::optional<QCoro::Task<QStringList>> askingOwed;
        if (askOwed)
            askingOwed.emplace(services.requiredReconsents());
        const QMap<QString, QString> versions = co_await std::move(askingVersions);
        QStringList owed;
        if (askingOwed)
            owed = co_await std::move(*askingOwed);
        if (!self || !self->isCurrent(run))
            co_return;
        if (askOwed) {
            self->m_marks.pending = sortByKnownOrder(owed);
            for (const QString &type : std::as_const(self->m_marks.pending))
                self->m_marks.checked.insert(type, self->m_marks.checked.value(type, false));
        }
        if (self->m_marks.pending.isEmpty()) {
            // Nothing is owed after all: the sign-in state moves on and the router leaves this screen.
            services.markConsentSatisfied();
            co_return;
        }
        QCoro::Task<QList<ConsentRecord>> askingRecords = services.consentRecords();
        const QList<ConsentRecord> records = co_await std::move(askingRecords);
        if (!self || !self->isCurrent(run))
            co_return;
        // Set only after the records arrived: a failed load leaves versions empty, so
        // versionsReady() and with it canSubmit() stay false.
        self->m_marks.versions = versions;
        self->m_marks.newMember = isNewMember(records, self->m_marks.pending);
        self->m_state = ConsentScreenState::ready;
        self->changed();
    } catch (...) {
        log::write(consentScreenControllerTag + QStringLiteral("약관 정보 읽기 실패: ")
            + async::describeFailure(std::current_exception()));
        if (self && self->isCurrent(run)) {
            self->m_state = ConsentScreenState::failed;
            self->changed();
        }
    }
}

void ConsentScreenController::toggle(const QString &type, bool checked)
{
    async::guard(consentScreenControllerTag, [&] {
        // Keys come from pending, so an unknown type is dropped here instead of being added by
        // operator[].
        if (!m_marks.checked.contains(type))
            return;
        m_marks.checked[type] = checked;
        changed();
    });
}

void ConsentScreenController::setAll(bool checked)
{
    async::guard(consentScreenControllerTag, [&] {
        m_marks.setAll(checked);
        changed();
    });
}

void ConsentScreenController::setAgeConfirmed(bool checked)
{
    async::guard(consentScreenControllerTag, [&] {
        m_marks.ageConfirmed = checked;
        changed();
    });
}

void ConsentScreenController::retry()
{
    async::guard(consentScreenControllerTag, [&] {
        // Only a failed load gets past this, so two loads of one run do not overlap. The run
        // number and marks are kept, since the same run asks again.
        if (!m_started || m_state != ConsentScreenState::failed)
            return;
        m_state = ConsentScreenState::loading;
        changed();
        async::spawn(load(QPointer(this), m_run), consentScreenControllerTag);
    });
}

void ConsentScreenController::submit()
{
    async::guard(consentScreenControllerTag, [&] {
        // isCurrent(m_run) can fail only on the account here, which stops a press made for the
        // previous user. canSubmit() includes !m_submitting, so a second press during a send is
        // ignored.
        if (!m_started || !canSubmit() || !isCurrent(m_run))
            return;
        m_submitting = true;
        changed();
        async::spawn(send(QPointer(this), m_run), consentScreenControllerTag);
    });
}

QCoro::Task<void> ConsentScreenController::send(QPointer<ConsentScreenController> self, int run)
{
    try {
        const Services services = self->m_services;
        if (self->m_marks.newMember && !self->m_surveyAnswer) {
            QCoro::Task<QString> asking = services.askSurvey();
            const QString answer = co_await std::move(asking);
            if (!self || !self->isCurrent(run))
                co_return;
            // Kept, so a second press after a failed send does not ask again.
            self->m_surveyAnswer = answer;
        }
        // Fixes what is sent: marks changed during the wait affect neither the request nor the
        // newMember test after it.
        const ConsentMarks marks = self->m_marks;
        const std::optional<QString> userId = services.currentUserId();
        QCoro::Task<void> sending = services.recordConsents(marks.items(), marks.newMember && marks.ageConfirmed);
        co_await std::move(sending);
        if (!self || !self->isCurrent(run))
            co_return;
        // Reached only when the consents were recorded, so a failed send reports no survey answer.
        // m_submitting stays set after success, which keeps canSubmit() false until begin() resets
        // it.
        if (marks.newMember && userId && self->m_surveyAnswer)
            services.recordSurvey(*userId, *self->m_surveyAnswer);
        services.markConsentSatisfied();
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        log::write(consentScreenControllerTag + QStringLiteral("동의 보내기 실패: ") + async::describeFailure(failure));
        if (self)
            self->failedToSend(run, failure);
    }
}

void ConsentScreenController::failedToSend(int run, std::exception_ptr failure)
{
    // A failure belonging to an earlier run or account shows no message and leaves the new run's
    // flags alone.
    if (!isCurrent(run))
        return;
    m_submitting = false;
    changed();
    if (!isAccountGone(failure)) {
        m_services.showMessage(submitFailedMessage);
        return;
    }
    m_services.showMessage(accountGoneMessage);
    if (m_leaving)
        return;
    m_leaving = true;
    changed();
    m_services.logoutBecauseAccountGone();
}

void ConsentScreenController::backToLogin()
{
    async::guard(consentScreenControllerTag, [&] {
        if (!m_started || m_leaving)
            return;
        m_leaving = true;
        changed();
        async::spawn(leave(QPointer(this)), consentScreenControllerTag);
    });
}

QCoro::Task<void> ConsentScreenController::leave(QPointer<ConsentScreenController> self)
{
    // Stays false if the sign-out throws, so an exception and a sign-out that did not run both
    // clear m_leaving below.
    bool signedOut = false;
    try {
        QCoro::Task<bool> leaving = self->m_services.logoutWithUnsentCheck();
        signedOut = co_await std::move(leaving);
    } catch (...) {
        log::write(consentScreenControllerTag + QStringLiteral("로그아웃 실패: ")
            + async::describeFailure(std::current_exception()));
    }
    if (!signedOut && self) {
        self->m_leaving = false;
        self->changed();
    }
}

void ConsentScreenController::openDocument(const QString &viewerType)
{
    async::guard(consentScreenControllerTag, [&] {
        // For example "terms" opens "/legal/terms"; an empty type, the model's value for rows
        // without a viewer, opens nothing.
        if (m_started && !viewerType.isEmpty() && m_services.push)
            m_services.push(QStringLiteral("/legal/") + viewerType);
    });
}

ConsentScreenController::Services ConsentScreenController::servicesFrom(state::Container &container)
{
    // The callbacks may run after the container, the controller or the dialogs are gone, so they
    // hold QPointers and test them at each call.
    QPointer<state::Container> run(&container);
    m_auth = container.listen(authProvider);
    // Receives m_screen as it is now, so the screen has to be assigned before completion; QML
    // assigns properties before it calls componentComplete().
    m_dialogs = std::make_unique<ModalScreenDialogs>(m_screen);
    QPointer<ScreenDialogs> dialogs(m_dialogs.get());
    QPointer<ConsentScreenController> self(this);
    const auto auth = [self]() -> AuthNotifier * { return self ? self->m_auth.get() : nullptr; };
    const auto api = [run]() -> ApiService & {
        // Thrown instead of returning a dangling reference; load() and send() catch it like any
        // failed request.
        if (!run)
            throw std::runtime_error("the run is over");
        return *run->read(apiServiceProvider);
    };
    return {
        .currentUserId = [auth]() -> std::optional<QString> {
            AuthNotifier *notifier = auth();
            return notifier ? notifier->state().userId : std::nullopt;
        },
        .pendingConsents =
            [auth] {
                AuthNotifier *notifier = auth();
                return notifier ? notifier->state().pendingConsents : QStringList();
            },
        .legalVersions = [api]() { return api().getLegalVersions(); },
        .requiredReconsents = [api]() { return api().getRequiredReconsents(); },
        .consentRecords = [api]() { return api().getConsents(); },
        .recordConsents
        = [api](QList<ConsentItem> items,
              bool age14Confirmed) { return api().recordConsents(std::move(items), std::nullopt, age14Confirmed); },
        .markConsentSatisfied =
            [auth] {
                if (AuthNotifier *notifier = auth())
                    notifier->markConsentSatisfied();
            },
        .askSurvey = [dialogs]() -> QCoro::Task<QString> {
            if (!dialogs)
                co_return acquisitionSurveySkipped;
            QCoro::Task<QString> asking = dialogs->acquisitionSurvey(acquisitionSurveyChoices(ids::secureRandom()));
            const QString answer = co_await std::move(asking);
            co_return answer;
        },
        .recordSurvey =
            [run](QString userId, QString answer) {
                if (run)
                    async::spawn(run->read(acquisitionReporterProvider)->get()->recordSurvey(userId, answer),
                        consentScreenControllerTag);
            },
        .showMessage =
            [self](QString message) {
                if (self)
                    ErrorPresenter::show(
                        self->m_screen ? static_cast<QObject *>(self->m_screen) : self.data(), message);
            },
        .logoutBecauseAccountGone =
            [run] {
                if (run)
                    async::spawn(logoutBecauseAccountGone(*run), consentScreenControllerTag);
            },
        .logoutWithUnsentCheck = [self, run]() -> QCoro::Task<bool> {
            if (!self || !run)
                co_return false;
            // The lambda's captures live in the std::function, not in the coroutine's frame, so
            // they are read only before the wait; afterwards locals suffice.
            async::Future<bool> leaving = logoutWithUnsentCheck(self->m_screen, *run);
            const bool signedOut = co_await leaving;
            co_return signedOut;
        },
        .push =
            [self](QString location) {
                if (self && self->m_route && self->m_route->router())
                    self->m_route->router()->pushPage(location);
            },
        .followAccount =
            [self](std::function<void()> changed) {
                // With self as context the callback is not called once the controller is gone; the
                // handle is kept for the destructor.
                if (AuthNotifier *notifier = self ? self->m_auth.get() : nullptr)
                    self->m_authConnection = connect(notifier, &AuthNotifier::stateChanged, self, changed);
            },
    };
}

} // namespace tavoni

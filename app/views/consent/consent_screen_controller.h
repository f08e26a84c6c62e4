#pragma once

#include "app/services/api/account_records.h"
#include "app/views/consent/consent_documents.h"
#include "app/views/consent/consent_row_model.h"
#include "platform/state/subscription.h"

#include <qcoro/qcorotask.h>

#include <QMap>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QQuickItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

Q_MOC_INCLUDE("platform/router/route_page.h")

namespace tavoni {

namespace router {
class RoutePage;
}
namespace state {
class Container;
}

class AuthNotifier;
class ScreenDialogs;

namespace consent_screen_state {
Q_NAMESPACE
QML_NAMED_ELEMENT(ConsentScreenState)
/// What the consent screen shows.
enum class ConsentScreenState {
    loading, // the documents and the user's records are on their way
    failed, // they could not be read; "다시 시도" reads them again
    ready, // the rows
    Loading = loading,
    Failed = failed,
    Ready = ready
};
Q_ENUM_NS(ConsentScreenState)
} // namespace consent_screen_state

using consent_screen_state::ConsentScreenState;

/// The flow of the consent screen a signed-in user who owes consent is held on: reads the owed documents, their
/// versions and whether the user is a new member, keeps the marks, and sends the consents (after the acquisition
/// survey for a new member) before telling the sign-in state the consent is satisfied; the router then leaves.
/// Every step remembers the account it started for and, after each wait, stops quietly once the screen is gone or
/// another account is signed in; a change of account starts the screen afresh.
class ConsentScreenController : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    /// The screen: dialogs and messages are shown over it.
    Q_PROPERTY(QQuickItem *screen READ screen WRITE setScreen NOTIFY inputsChanged)
    Q_PROPERTY(tavoni::router::RoutePage *route READ route WRITE setRoute NOTIFY inputsChanged)
    /// A `ConsentScreenState`.
    Q_PROPERTY(int state READ stateValue NOTIFY viewChanged)
    Q_PROPERTY(QAbstractItemModel *rows READ rows CONSTANT)
    /// The user has no earlier consent record: the age row shows and the survey comes before sending.
    Q_PROPERTY(bool newMember READ newMember NOTIFY viewChanged)
    Q_PROPERTY(bool ageConfirmed READ ageConfirmed NOTIFY viewChanged)
    /// "전체 동의하기" is checked.
    Q_PROPERTY(bool allChecked READ allChecked NOTIFY viewChanged)
    Q_PROPERTY(bool canSubmit READ canSubmit NOTIFY viewChanged)
    Q_PROPERTY(bool submitting READ submitting NOTIFY viewChanged)
    /// A sign-out from this screen is under way: the back button does nothing.
    Q_PROPERTY(bool leaving READ leaving NOTIFY viewChanged)

public:
    static inline const QString accountGoneMessage = QStringLiteral("계정이 삭제되어 로그인 화면으로 돌아갑니다.");
    static inline const QString submitFailedMessage
        = QStringLiteral("동의 처리 중 오류가 발생했어요. 잠시 후 다시 시도해주세요.");

    /// What the flow does outside itself; the screen wires them to the run's services, tests to fakes.
    struct Services
    {
        std::function<std::optional<QString>()> currentUserId;
        std::function<QStringList()> pendingConsents;
        std::function<QCoro::Task<QMap<QString, QString>>()> legalVersions;
        std::function<QCoro::Task<QStringList>()> requiredReconsents;
        std::function<QCoro::Task<QList<ConsentRecord>>()> consentRecords;
        std::function<QCoro::Task<void>(QList<ConsentItem> items, bool age14Confirmed)> recordConsents;
        std::function<void()> markConsentSatisfied;
        /// The acquisition survey's answer, "skipped" when closed without one.
        std::function<QCoro::Task<QString>()> askSurvey;
        /// Keeps and reports the answer; not waited for.
        std::function<void(QString userId, QString answer)> recordSurvey;
        std::function<void(QString message)> showMessage;
        /// Not waited for: the sign-in state ends the screen.
        std::function<void()> logoutBecauseAccountGone;
        /// True when the sign-out ran.
        std::function<QCoro::Task<bool>()> logoutWithUnsentCheck;
        /// Lays a page over the screen.
        std::function<void(QString location)> push;
        /// Tells `changed` each time the signed-in account may have changed.
        std::function<void(std::function<void()> changed)> followAccount;
    };

    explicit ConsentScreenController(QObject *parent = nullptr);
    ~ConsentScreenController() override;

    /// Starts the screen for the signed-in account with `services`; the screen calls it once it is complete.
    void start(Services services);

    QQuickItem *screen() const { return m_screen; }
    void setScreen(QQuickItem *screen);
    router::RoutePage *route() const;
    void setRoute(router::RoutePage *route);
    ConsentScreenState state() const { return m_state; }
    int stateValue() const { return int(m_state); }
    QAbstractItemModel *rows() { return &m_rows; }
    const ConsentMarks &marks() const { return m_marks; }
    bool newMember() const { return m_marks.newMember; }
    bool ageConfirmed() const { return m_marks.ageConfirmed; }
    bool allChecked() const { return m_marks.allChecked(); }
    bool canSubmit() const { return m_marks.allChecked() && m_marks.versionsReady() && !m_submitting; }
    bool submitting() const { return m_submitting; }
    bool leaving() const { return m_leaving; }

    void classBegin() override { }
    void componentComplete() override;

    Q_INVOKABLE void toggle(const QString &type, bool checked);
    Q_INVOKABLE void setAll(bool checked);
    Q_INVOKABLE void setAgeConfirmed(bool checked);
    Q_INVOKABLE void submit();
    Q_INVOKABLE void retry();
    Q_INVOKABLE void backToLogin();
    /// Opens the legal document of a row's "보기".
    Q_INVOKABLE void openDocument(const QString &viewerType);

Q_SIGNALS:
    void inputsChanged();
    void viewChanged();

private:
    void begin();
    void accountMayHaveChanged();
    bool isCurrent(int run) const;
    void changed();
    static QCoro::Task<void> load(QPointer<ConsentScreenController> self, int run);
    static QCoro::Task<void> send(QPointer<ConsentScreenController> self, int run);
    static QCoro::Task<void> leave(QPointer<ConsentScreenController> self);
    void failedToSend(int run, std::exception_ptr failure);
    Services servicesFrom(state::Container &container);

    Services m_services;
    bool m_started = false;
    QPointer<QQuickItem> m_screen;
    QPointer<router::RoutePage> m_route;
    std::unique_ptr<ScreenDialogs> m_dialogs;
    state::Listener<AuthNotifier> m_auth;
    QMetaObject::Connection m_authConnection;
    int m_run = 0;
    std::optional<QString> m_accountId;
    ConsentScreenState m_state = ConsentScreenState::loading;
    ConsentMarks m_marks;
    ConsentRowModel m_rows;
    std::optional<QString> m_surveyAnswer;
    bool m_submitting = false;
    bool m_leaving = false;
};

} // namespace tavoni

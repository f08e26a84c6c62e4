/*
 * Loads one legal document for a QML screen and publishes its loading state, text and packed flag.
 * The route's "type" parameter ends up in setType(); once a loader is set, a new type, a retry or
 * a new loader goes through load(), which hands the running task to follow(). A type that arrives
 * before the loader is just stored, and componentComplete() then sets the loader, which starts the
 * first load.
 */
#include "app/views/legal/legal_screen_controller.h"

#include "app/services/legal/legal_document_service.h"
#include "platform/async/guard.h"
#include "platform/async/spawn.h"
#include "platform/router/router.h"
#include "platform/state/container.h"
#include "platform/state/provider_handle.h"

namespace tavoni {

namespace {

const QString legalScreenControllerTag = QStringLiteral("[legal] ");

} // namespace

QString legalScreenTitle(const QString &type)
{
    if (type == QLatin1String("terms"))
        return QStringLiteral("이용약관");
    if (type == QLatin1String("privacy"))
        return QStringLiteral("개인정보처리방침");
    return QStringLiteral("법적 고지");
}

LegalScreenController::LegalScreenController(QObject *parent)
    : QObject(parent)
{
}

void LegalScreenController::setLoader(Loader loader)
{
    m_loader = std::move(loader);
    load();
}

router::RoutePage *LegalScreenController::route() const
{
    return m_route;
}

void LegalScreenController::setRoute(router::RoutePage *route)
{
    async::guard(legalScreenControllerTag, [&] {
        if (route == m_route)
            return;
        m_route = route;
        Q_EMIT routeChanged();
        // A route cleared to null leaves the type and the shown document as they are.
        if (route)
            setType(route->params().value(QStringLiteral("type")).toString());
    });
}

void LegalScreenController::setType(const QString &type)
{
    async::guard(legalScreenControllerTag, [&] {
        if (type == m_type)
            return;
        m_type = type;
        Q_EMIT typeChanged();
        if (m_loader)
            load();
    });
}

void LegalScreenController::componentComplete()
{
    async::guard(legalScreenControllerTag, [&] {
        // A loader set beforehand through setLoader() wins; its load has already started.
        if (m_loader)
            return;
        state::Container *run = state::containerServing(this);
        if (!run)
            return;
        LegalDocumentService *documents = run->read(legalDocumentServiceProvider)->get();
        // The service lives as long as the run; the screen goes before it.
        setLoader([documents](QString type) { return documents->load(std::move(type)); });
    });
}

void LegalScreenController::retry()
{
    async::guard(legalScreenControllerTag, [&] {
        if (m_loader)
            load();
    });
}

void LegalScreenController::load()
{
    // The new number makes follow() drop the result of a load still running. The old text stays in
    // m_text meanwhile, as only the state changes here.
    ++m_generation;
    m_state = LegalScreenState::loading;
    Q_EMIT documentChanged();
    async::spawn(follow(QPointer(this), m_generation, m_loader(m_type)), legalScreenControllerTag);
}

// Static and given a QPointer because the controller can be destroyed while the document is
// awaited, so self is checked after the co_await.
QCoro::Task<void> LegalScreenController::follow(
    QPointer<LegalScreenController> self, int generation, QCoro::Task<LegalDocument> loading)
{
    LegalDocument document;
    try {
        document = co_await std::move(loading);
    } catch (const std::exception &error) {
        // An exception ends in the failed state like a reported failure, instead of leaving the
        // screen loading.
        document.failure = QString::fromUtf8(error.what());
    }
    if (!self || generation != self->m_generation)
        co_return;
    const bool failed = document.failure.has_value() || document.text.isEmpty();
    self->m_state = failed ? LegalScreenState::failed : LegalScreenState::ready;
    self->m_text = failed ? QString() : document.text;
    self->m_packed = !failed && document.packed;
    Q_EMIT self->documentChanged();
}

} // namespace tavoni

#include "app/widgets/ai_consent_dialog.h"

#include "app/widgets/dialog_answers.h"
#include "app/widgets/modal_host.h"
#include "platform/async/guard.h"
#include "platform/async/spawn.h"
#include "platform/router/router.h"

#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QQuickItem>

namespace tavoni {

namespace {

const QString aiConsentDialogTag = QStringLiteral("[AiConsent] ");

QCoro::Task<bool> consentAnswer(async::Future<QVariant> closed)
{
    const QVariant closedWith = co_await closed;
    co_return confirmAnswer(closedWith);
}

// Opens the privacy policy from the dialog. Pages lie below every popup, so the dialog steps aside, unanswered,
// while the policy is on top and comes back once it is popped; owned by the dialog.
class PrivacyDetour : public QObject
{
    Q_OBJECT

public:
    PrivacyDetour(QObject *surface, QQuickItem *context)
        : QObject(surface)
        , m_surface(surface)
        , m_context(context)
    {
    }

public Q_SLOTS:
    void open()
    {
        async::guard(aiConsentDialogTag, [&] {
            router::Router *router = m_context ? ModalHost::routerUnder(m_context) : nullptr;
            if (!router || !m_surface)
                return;
            m_surface->setProperty("suspended", true);
            QMetaObject::invokeMethod(m_surface, "close");
            async::spawn(comeBack(QPointer<PrivacyDetour>(this), router->push(QStringLiteral("/legal/privacy"))),
                aiConsentDialogTag);
        });
    }

private:
    static QCoro::Task<void> comeBack(QPointer<PrivacyDetour> self, async::Future<QVariant> popped)
    {
        co_await popped;
        if (!self || !self->m_surface)
            co_return;
        self->m_surface->setProperty("suspended", false);
        // The asking screen went with the policy (the stack was replaced): nobody is left to answer.
        if (self->m_context)
            QMetaObject::invokeMethod(self->m_surface, "open");
        else
            QMetaObject::invokeMethod(self->m_surface, "closeWith", Q_ARG(QVariant, QVariant()));
    }

    QPointer<QObject> m_surface;
    QPointer<QQuickItem> m_context;
};

} // namespace

async::Future<bool> showAiConsentDialog(QQuickItem *context)
{
    const async::Future<QVariant> closed
        = ModalHost::open(context, QStringLiteral("AiConsentDialog.qml"), {}, [context](QObject *surface) {
              auto *detour = new PrivacyDetour(surface, context);
              QObject::connect(surface, SIGNAL(privacyRequested()), detour, SLOT(open()));
          });
    return async::toFuture(consentAnswer(closed));
}

} // namespace tavoni

#include "ai_consent_dialog.moc"

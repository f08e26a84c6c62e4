/*
 * Turns a source's three-way answer (disabled, enabled, nothing said) into the single flag that
 * QML reads. setSource() ties the source's changed signal to update(), which asks the source again
 * and emits reducedChanged() only when the flag flips. create() hands QML the container's instance
 * and attaches the portal source if none was chosen by then.
 */
#include "app/theme/app_motion.h"

#include "app/theme/portal_reduced_motion.h"
#include "platform/async/guard.h"
#include "platform/state/provider_handle.h"
#include "platform/state/ref.h"

#include <QQmlEngine>

namespace tavoni {

namespace {

const QString appMotionTag = QStringLiteral("[AppMotion] ");

} // namespace

AppMotion::AppMotion(QObject *parent)
    : QObject(parent)
{
}

AppMotion *AppMotion::create(QQmlEngine *engine, QJSEngine *)
{
    AppMotion *motion = state::qmlSingletonOf(engine, appMotionProvider);
    // Tests the flag, not the pointer: a null source set earlier counts as a choice and keeps the
    // portal out.
    if (!motion->m_sourceChosen)
        motion->setSource(new PortalReducedMotion(engine));
    return motion;
}

void AppMotion::setSource(ReducedMotionSource *source)
{
    disconnect(m_connection);
    m_sourceChosen = true;
    m_source = source;
    if (source)
        m_connection = connect(
            source, &ReducedMotionSource::changed, this, async::guarded(appMotionTag, this, &AppMotion::update));
    update();
}

bool AppMotion::reduced() const
{
    return m_reduced;
}

int AppMotion::of(int durationMs) const
{
    return m_reduced ? 0 : durationMs;
}

void AppMotion::update()
{
    // A destroyed source leaves the QPointer null, which reads as nullopt and so as not reduced.
    const bool reduced = motion::reduced(m_source ? m_source->animationsDisabled() : std::nullopt);
    if (reduced == m_reduced)
        return;
    m_reduced = reduced;
    Q_EMIT reducedChanged();
}

QVariantList AppMotion::easeInOut()
{
    // The standard ease-in-out cubic; Qt's bezier spline takes the two control points and the end point.
    return { 0.42, 0.0, 0.58, 1.0, 1.0, 1.0 };
}

QVariantList AppMotion::easeOutCubic()
{
    return { 0.215, 0.61, 0.355, 1.0, 1.0, 1.0 };
}

const state::Provider<AppMotion> appMotionProvider { QStringLiteral("appMotion"), state::Lifetime::KeepAlive,
    [](state::Ref &) { return new AppMotion(nullptr); } };

} // namespace tavoni

/*
 * Offers the reading roles to QML by name and applies the reading factor to them. Calls that take
 * a role name first turn it into a role, with body as the fallback, and option maps into typed
 * options; the role functions then do the work. Two paths use the factor, one for the font size
 * and one for the line height, and both leave roles that don't follow the scale at their own size.
 * Nothing is stored between calls, so the caller passes the current factor each time.
 */
#include "app/theme/reading_typography.h"

#include "platform/async/guard.h"
#include "platform/state/provider_handle.h"
#include "platform/state/ref.h"

#include "app/theme/text_scaler.h"
#include "platform/log/log.h"

namespace tavoni {

namespace {

const QString readingTypographyTag = QStringLiteral("[ReadingTypography] ");

} // namespace

TextStyle readingScaledStyle(ReadingRole role, double readingFactor, const ReadingRoleOptions &options)
{
    TextStyle style = resolveReadingRole(role, options);
    if (!followsReadingScale(role) || readingFactor == 1.0)
        return style;
    // `heading` at factor 1.2 goes from 20 to 24. The line height is a multiple of the size and
    // needs no change of its own.
    style.size = ReadingTextScaler(LinearTextScaler::noScaling(), readingFactor).scale(style.size);
    return style;
}

ReadingTypography::ReadingTypography(QObject *parent)
    : QObject(parent)
{
}

ReadingRoleOptions ReadingTypography::optionsFrom(const QVariantMap &options)
{
    ReadingRoleOptions made;
    const QVariant color = options.value(QStringLiteral("color"));
    // A missing key yields an invalid variant, and a null value is skipped as well; both leave the
    // role's colour in place.
    if (color.isValid() && !color.isNull()) {
        const QColor parsed = color.value<QColor>();
        // Text that names no colour converts to an invalid `QColor`, which would otherwise replace
        // the role's colour.
        if (parsed.isValid())
            made.color = parsed;
    }
    // A missing or unknown decoration matches neither name and stays unset.
    const QString decoration = options.value(QStringLiteral("decoration")).toString();
    if (decoration == QLatin1String("underline"))
        made.decoration = TextDecoration::underline;
    else if (decoration == QLatin1String("lineThrough"))
        made.decoration = TextDecoration::lineThrough;
    made.emphasized = options.value(QStringLiteral("emphasized")).toBool();
    return made;
}

ReadingRole ReadingTypography::roleFrom(const QString &name)
{
    if (const std::optional<ReadingRole> role = readingRoleFromName(name))
        return *role;
    log::write(QStringLiteral("[theme] 알 수 없는 읽기 역할이라 본문으로 보여요: ") + name);
    return ReadingRole::body;
}

TextStyle ReadingTypography::resolve(const QString &role, const QVariantMap &options) const
{
    return async::guard(
        readingTypographyTag, [&]() -> TextStyle { return resolveReadingRole(roleFrom(role), optionsFrom(options)); });
}

TextStyle ReadingTypography::scaledStyle(const QString &role, double readingFactor, const QVariantMap &options) const
{
    return async::guard(readingTypographyTag,
        [&]() -> TextStyle { return readingScaledStyle(roleFrom(role), readingFactor, optionsFrom(options)); });
}

double ReadingTypography::lineExtent(const QString &role, double readingFactor) const
{
    return async::guard(readingTypographyTag, [&]() -> double {
        const ReadingRole resolved = roleFrom(role);
        // A role outside the scale is measured at factor 1, matching what `readingScaledStyle`
        // does with its size. At 1.1, `body` gives 17 * 1.1 * 1.6 = 29.92, while `documentBody`
        // stays at 14 * 1.8 = 25.2.
        const double factor = tavoni::followsReadingScale(resolved) ? readingFactor : 1.0;
        return readingRoleLineExtent(resolved, ReadingTextScaler(LinearTextScaler::noScaling(), factor));
    });
}

bool ReadingTypography::followsReadingScale(const QString &role) const
{
    // The namespace is spelled out because the member of the same name hides the free function
    // inside this class.
    return async::guard(readingTypographyTag, [&]() -> bool { return tavoni::followsReadingScale(roleFrom(role)); });
}

TextStyle ReadingTypography::tableCell(const TextStyle &style) const
{
    return tableCellStyle(style);
}

HangulIconAlign::HangulIconAlign(QObject *parent)
    : QObject(parent)
{
}

ReadingTypography *ReadingTypography::create(QQmlEngine *engine, QJSEngine *)
{
    return state::qmlSingletonOf(engine, readingTypographyProvider);
}

const state::Provider<ReadingTypography> readingTypographyProvider { QStringLiteral("readingTypography"),
    state::Lifetime::KeepAlive, [](state::Ref &) { return new ReadingTypography(nullptr); } };

HangulIconAlign *HangulIconAlign::create(QQmlEngine *engine, QJSEngine *)
{
    return state::qmlSingletonOf(engine, hangulIconAlignProvider);
}

const state::Provider<HangulIconAlign> hangulIconAlignProvider { QStringLiteral("hangulIconAlign"),
    state::Lifetime::KeepAlive, [](state::Ref &) { return new HangulIconAlign(nullptr); } };

} // namespace tavoni

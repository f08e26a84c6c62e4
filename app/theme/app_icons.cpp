#include "app/theme/app_icons.h"

#include "platform/state/provider_handle.h"
#include "platform/state/ref.h"

#include "app/theme/app_fonts.h"

namespace tavoni {

char32_t iconCodePoint(IconRole role)
{
    // Code points of the Debian icon font (fonts-material-design-icons-iconfont), by meaning.
    switch (role) {
    case IconRole::alert:
        return 0xE001; // error_outline
    case IconRole::warning:
        return 0xF083; // warning_amber
    case IconRole::success:
        return 0xE92D; // check_circle_outline
    case IconRole::notice:
        return 0xEF49; // campaign
    case IconRole::edit:
        return 0xE3C9; // edit
    case IconRole::copy:
        return 0xE14D; // content_copy
    case IconRole::check:
        return 0xE5CA; // check
    case IconRole::ticked:
        return 0xE86C; // check_circle
    case IconRole::unticked:
        return 0xE836; // radio_button_unchecked
    case IconRole::expanded:
        return 0xE5CE; // expand_less
    case IconRole::collapsed:
        return 0xE5CF; // expand_more
    }
    return 0xE001;
}

QString iconGlyph(IconRole role)
{
    const char32_t point = iconCodePoint(role);
    return QString::fromUcs4(&point, 1);
}

AppIcons::AppIcons(QObject *parent)
    : QObject(parent)
{
}

QString AppIcons::family()
{
    return AppFonts::iconFamily();
}

AppIcons *AppIcons::create(QQmlEngine *engine, QJSEngine *)
{
    return state::qmlSingletonOf(engine, appIconsProvider);
}

const state::Provider<AppIcons> appIconsProvider { QStringLiteral("appIcons"), state::Lifetime::KeepAlive,
    [](state::Ref &) { return new AppIcons(nullptr); } };

} // namespace tavoni

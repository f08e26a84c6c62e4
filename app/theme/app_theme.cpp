/*
 * Answers QML's questions about the look by mapping interface roles to shared values: colours come
 * from the palette, text styles from typography, some of them recoloured, and font families from
 * AppFonts. The getters are static and keep no state, so a changed palette constant reaches each
 * role built on it. create() returns the instance held by appThemeProvider.
 */
#include "app/theme/app_theme.h"

#include "platform/state/provider_handle.h"
#include "platform/state/ref.h"

#include "app/theme/app_fonts.h"
#include "app/theme/palette.h"
#include "app/theme/typography.h"

namespace tavoni {

AppTheme::AppTheme(QObject *parent)
    : QObject(parent)
{
}

QString AppTheme::fontFamily()
{
    // The property is CONSTANT and has no change signal, so the family has to be known before QML
    // first reads it.
    return AppFonts::textFamily();
}

QString AppTheme::wordMarkFamily()
{
    return AppFonts::wordMarkFamily();
}

QString AppTheme::iconFamily()
{
    return AppFonts::iconFamily();
}

QColor AppTheme::screenBackground()
{
    return palette::color(palette::background);
}

QColor AppTheme::appBarBackground()
{
    return palette::color(palette::surface);
}

QColor AppTheme::appBarForeground()
{
    return palette::color(palette::textPrimary);
}

TextStyle AppTheme::appBarTitleStyle()
{
    return typography::title();
}

QColor AppTheme::cardColor()
{
    return palette::color(palette::surface);
}

QColor AppTheme::cardBorderColor()
{
    // Half opacity gives alpha int(0.5 * 255 + 0.5) = 128, so the card's edge blends with what
    // lies beneath it.
    return palette::color(palette::softBorder);
}

QColor AppTheme::textButtonForeground()
{
    return palette::color(palette::accent);
}

TextStyle AppTheme::textButtonStyle()
{
    return typography::label().withColor(palette::color(palette::accent));
}

QColor AppTheme::inputFill()
{
    return palette::color(palette::inputFill);
}

TextStyle AppTheme::inputHintStyle()
{
    return typography::bodyMedium().withColor(palette::color(palette::textHint));
}

QColor AppTheme::inputBorderColor()
{
    return palette::color(palette::border);
}

QColor AppTheme::inputFocusedBorderColor()
{
    return palette::color(palette::accent);
}

QColor AppTheme::snackBarBackground()
{
    return palette::color(palette::snackBar);
}

TextStyle AppTheme::snackBarTextStyle()
{
    // The surface constant is opaque white; changing it for cards would recolour this text as
    // well.
    return typography::bodyMedium().withColor(palette::color(palette::surface));
}

QColor AppTheme::dividerColor()
{
    return palette::color(palette::border);
}

AppTheme *AppTheme::create(QQmlEngine *engine, QJSEngine *)
{
    return state::qmlSingletonOf(engine, appThemeProvider);
}

const state::Provider<AppTheme> appThemeProvider { QStringLiteral("appTheme"), state::Lifetime::KeepAlive,
    [](state::Ref &) { return new AppTheme(nullptr); } };

} // namespace tavoni

#pragma once

#include "app/core/responsive.h"
#include "app/theme/text_style.h"
#include "platform/state/provider.h"

#include <QColor>
#include <QObject>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

namespace tavoni {

/// The one installed look: what the app's own controls read for the screen background, the app bar, cards,
/// buttons, inputs, snack bars and dividers. Light only; nothing here changes at run time.
class AppTheme : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    /// The family of every text style, as the font database names the loaded text font.
    Q_PROPERTY(QString fontFamily READ fontFamily CONSTANT)
    Q_PROPERTY(QString wordMarkFamily READ wordMarkFamily CONSTANT)
    Q_PROPERTY(QString iconFamily READ iconFamily CONSTANT)

    Q_PROPERTY(QColor screenBackground READ screenBackground CONSTANT)

    Q_PROPERTY(QColor appBarBackground READ appBarBackground CONSTANT)
    Q_PROPERTY(QColor appBarForeground READ appBarForeground CONSTANT)
    /// Where the narrow layouts end; QML's width tests read it instead of a number of their own.
    Q_PROPERTY(double wideLayoutMinWidth READ wideLayoutMinWidth CONSTANT)
    Q_PROPERTY(int appBarIconSize READ appBarIconSize CONSTANT)
    Q_PROPERTY(bool appBarCenterTitle READ appBarCenterTitle CONSTANT)
    Q_PROPERTY(tavoni::TextStyle appBarTitleStyle READ appBarTitleStyle CONSTANT)

    Q_PROPERTY(QColor cardColor READ cardColor CONSTANT)
    Q_PROPERTY(double cardRadius READ cardRadius CONSTANT)
    Q_PROPERTY(double cardBorderWidth READ cardBorderWidth CONSTANT)
    Q_PROPERTY(QColor cardBorderColor READ cardBorderColor CONSTANT)

    Q_PROPERTY(double filledButtonRadius READ filledButtonRadius CONSTANT)
    Q_PROPERTY(QColor textButtonForeground READ textButtonForeground CONSTANT)
    Q_PROPERTY(tavoni::TextStyle textButtonStyle READ textButtonStyle CONSTANT)
    Q_PROPERTY(double textButtonRadius READ textButtonRadius CONSTANT)

    Q_PROPERTY(QColor inputFill READ inputFill CONSTANT)
    Q_PROPERTY(double inputPadding READ inputPadding CONSTANT)
    Q_PROPERTY(tavoni::TextStyle inputHintStyle READ inputHintStyle CONSTANT)
    Q_PROPERTY(double inputRadius READ inputRadius CONSTANT)
    Q_PROPERTY(double inputBorderWidth READ inputBorderWidth CONSTANT)
    Q_PROPERTY(QColor inputBorderColor READ inputBorderColor CONSTANT)
    Q_PROPERTY(double inputFocusedBorderWidth READ inputFocusedBorderWidth CONSTANT)
    Q_PROPERTY(QColor inputFocusedBorderColor READ inputFocusedBorderColor CONSTANT)

    Q_PROPERTY(QColor snackBarBackground READ snackBarBackground CONSTANT)
    Q_PROPERTY(tavoni::TextStyle snackBarTextStyle READ snackBarTextStyle CONSTANT)
    Q_PROPERTY(double snackBarRadius READ snackBarRadius CONSTANT)

    Q_PROPERTY(QColor dividerColor READ dividerColor CONSTANT)
    Q_PROPERTY(double dividerThickness READ dividerThickness CONSTANT)

public:
    explicit AppTheme(QObject *parent);
    /// QML's instance: the one in the container serving `engine`.
    static AppTheme *create(QQmlEngine *engine, QJSEngine *);

    static constexpr double wideLayoutMinWidth() { return tavoni::wideLayoutMinWidth; }
    static constexpr int appBarIconSize() { return 24; }
    static constexpr bool appBarCenterTitle() { return false; }
    static constexpr double cardRadius() { return 10; }
    static constexpr double cardBorderWidth() { return 1; }
    static constexpr double filledButtonRadius() { return 10; }
    static constexpr double textButtonRadius() { return 10; }
    static constexpr double inputPadding() { return 16; }
    static constexpr double inputRadius() { return 10; }
    static constexpr double inputBorderWidth() { return 1; }
    static constexpr double inputFocusedBorderWidth() { return 1.5; }
    static constexpr double snackBarRadius() { return 10; }
    static constexpr double dividerThickness() { return 0.5; }

    static QString fontFamily();
    static QString wordMarkFamily();
    static QString iconFamily();

    static QColor screenBackground();
    static QColor appBarBackground();
    static QColor appBarForeground();
    /// 20 px, 700, primary text.
    static TextStyle appBarTitleStyle();
    static QColor cardColor();
    static QColor cardBorderColor();
    static QColor textButtonForeground();
    /// 14 px, 600, in the accent.
    static TextStyle textButtonStyle();
    static QColor inputFill();
    /// bodyMedium in the hint colour.
    static TextStyle inputHintStyle();
    static QColor inputBorderColor();
    static QColor inputFocusedBorderColor();
    static QColor snackBarBackground();
    /// bodyMedium in white.
    static TextStyle snackBarTextStyle();
    static QColor dividerColor();
};

/// The look of one run.
extern const state::Provider<AppTheme> appThemeProvider;

} // namespace tavoni

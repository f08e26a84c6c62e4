/*
 * Offers the styles of typography.h to QML as constant properties. The style getters forward to
 * the functions of the same name, so a size or weight is changed there and not here. For a weight
 * that no property offers, QML calls reweighted() on one of the styles.
 */
#pragma once

#include "app/theme/text_style.h"
#include "app/theme/typography.h"
#include "platform/state/provider.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

namespace tavoni {

/// The fixed text styles for QML: `font: AppTypography.bodyMedium.font`. C++ reads typography.h.
class AppTypography : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(tavoni::TextStyle bodyMedium READ bodyMedium CONSTANT)
    Q_PROPERTY(tavoni::TextStyle bodyLarge READ bodyLarge CONSTANT)
    Q_PROPERTY(tavoni::TextStyle titleMedium READ titleMedium CONSTANT)
    Q_PROPERTY(tavoni::TextStyle cardTitle READ cardTitle CONSTANT)
    Q_PROPERTY(tavoni::TextStyle title READ title CONSTANT)
    Q_PROPERTY(tavoni::TextStyle label READ label CONSTANT)
    Q_PROPERTY(tavoni::TextStyle smallLabel READ smallLabel CONSTANT)
    Q_PROPERTY(tavoni::TextStyle caption READ caption CONSTANT)
    Q_PROPERTY(tavoni::TextStyle micro READ micro CONSTANT)

public:
    // Giving the parent a default value would make the class default constructible; the QML engine
    // prefers that constructor to create(), so QML would get an instance outside the container.
    explicit AppTypography(QObject *parent);
    /// QML's instance: the one in the container serving `engine`.
    static AppTypography *create(QQmlEngine *engine, QJSEngine *);

    // QML reaches these getters only through the properties, so a new style needs a Q_PROPERTY
    // line as well.
    TextStyle bodyMedium() const { return typography::bodyMedium(); }
    TextStyle bodyLarge() const { return typography::bodyLarge(); }
    TextStyle titleMedium() const { return typography::titleMedium(); }
    TextStyle cardTitle() const { return typography::cardTitle(); }
    TextStyle title() const { return typography::title(); }
    TextStyle label() const { return typography::label(); }
    TextStyle smallLabel() const { return typography::smallLabel(); }
    TextStyle caption() const { return typography::caption(); }
    TextStyle micro() const { return typography::micro(); }

    /// A copy of `style` at another weight (100..900).
    Q_INVOKABLE tavoni::TextStyle reweighted(const tavoni::TextStyle &style, int weight) const;
};

/// The text styles of one run.
extern const state::Provider<AppTypography> appTypographyProvider;

} // namespace tavoni

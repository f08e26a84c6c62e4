#pragma once

#include "app/theme/reading_role.h"
#include "app/theme/text_style.h"
#include "platform/state/provider.h"

#include <QObject>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

namespace tavoni {

/// The style of `role` as reading content shows it under `readingFactor`: roles that follow the reading scale get
/// their size scaled over the system's text scaling (none on this desktop); the others and factor 1 are unchanged.
TextStyle readingScaledStyle(ReadingRole role, double readingFactor, const ReadingRoleOptions &options = {});

/// The reading roles for QML, by name: `font: ReadingTypography.scaledStyle("body", ReadingScaleStore.factor).font`.
/// An unknown role name is logged and reads as body.
class ReadingTypography : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit ReadingTypography(QObject *parent);
    /// QML's instance: the one in the container serving `engine`.
    static ReadingTypography *create(QQmlEngine *engine, QJSEngine *);

    /// The role's complete style; `options` may hold "color", "decoration" ("underline", "lineThrough") and
    /// "emphasized".
    Q_INVOKABLE tavoni::TextStyle resolve(const QString &role, const QVariantMap &options = {}) const;
    /// The role's style under the reading scale `readingFactor`.
    Q_INVOKABLE tavoni::TextStyle scaledStyle(
        const QString &role, double readingFactor, const QVariantMap &options = {}) const;
    /// The height of one line of the role under the reading scale `readingFactor`.
    Q_INVOKABLE double lineExtent(const QString &role, double readingFactor) const;
    Q_INVOKABLE bool followsReadingScale(const QString &role) const;
    /// The style of a markdown table cell inside text of `style`.
    Q_INVOKABLE tavoni::TextStyle tableCell(const tavoni::TextStyle &style) const;

    static ReadingRoleOptions optionsFrom(const QVariantMap &options);
    static ReadingRole roleFrom(const QString &name);
};

/// Icons beside Korean text pass through here, so that a vertical correction for the Korean baseline has one
/// place. The correction is none: the icon comes back unchanged.
class HangulIconAlign : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit HangulIconAlign(QObject *parent);
    /// QML's instance: the one in the container serving `engine`.
    static HangulIconAlign *create(QQmlEngine *engine, QJSEngine *);

    template<class Icon> static Icon &&wrap(Icon &&icon) { return std::forward<Icon>(icon); }
    Q_INVOKABLE QVariant wrap(const QVariant &icon) const { return icon; }
};

/// The reading roles of one run.
extern const state::Provider<ReadingTypography> readingTypographyProvider;

/// The icon alignment of one run.
extern const state::Provider<HangulIconAlign> hangulIconAlignProvider;

} // namespace tavoni

#pragma once

#include <QColor>
#include <QFont>
#include <QMetaType>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace tavoni {

/// How a text is decorated.
enum class TextDecoration { none, underline, lineThrough };

/// One complete text style: family, size, weight, line height, colour and decoration.
/// QML reads it as a value: `font: style.font`, `color: style.color`,
/// `lineHeightMode: style.lineHeightMode`, `lineHeight: style.qmlLineHeight`.
struct TextStyle
{
    Q_GADGET
    QML_VALUE_TYPE(textStyle)
    Q_PROPERTY(QString family READ familyName CONSTANT)
    /// Logical pixels; fractional sizes are kept (the reading scale makes them).
    Q_PROPERTY(double size MEMBER size CONSTANT)
    /// 100..900, as QFont::Weight counts.
    Q_PROPERTY(int weight MEMBER weight CONSTANT)
    /// False when the style sets no line height (the font's own then holds).
    Q_PROPERTY(bool hasLineHeight READ hasLineHeight CONSTANT)
    /// The line height as a multiple of the size, or 0 when none is set.
    Q_PROPERTY(double lineHeight READ lineHeightOrZero CONSTANT)
    Q_PROPERTY(QColor color READ qmlColor CONSTANT)
    Q_PROPERTY(bool underline READ underline CONSTANT)
    Q_PROPERTY(bool strikeout READ strikeout CONSTANT)
    /// The font with family, pixel size, weight and decoration.
    Q_PROPERTY(QFont font READ font CONSTANT)
    /// For a QML Text: Text.FixedHeight (1) with a set line height, else Text.ProportionalHeight (0).
    Q_PROPERTY(int lineHeightMode READ lineHeightMode CONSTANT)
    /// For a QML Text: the line's pixel height with a set line height, else 1.0 (the font's own spacing).
    Q_PROPERTY(double qmlLineHeight READ qmlLineHeight CONSTANT)

public:
    QString family;
    double size = 14;
    int weight = 400;
    std::optional<double> height;
    /// None inherits the surrounding colour; QML then gets the primary text colour.
    std::optional<QColor> color;
    TextDecoration decoration = TextDecoration::none;

    QString familyName() const { return family; }
    bool hasLineHeight() const { return height.has_value(); }
    double lineHeightOrZero() const { return height.value_or(0); }
    QColor qmlColor() const;
    bool underline() const { return decoration == TextDecoration::underline; }
    bool strikeout() const { return decoration == TextDecoration::lineThrough; }
    QFont font() const;
    int lineHeightMode() const { return height ? 1 : 0; }
    double qmlLineHeight() const { return height ? size * *height : 1.0; }

    TextStyle withSize(double value) const;
    TextStyle withWeight(int value) const;
    TextStyle withHeight(std::optional<double> value) const;
    TextStyle withColor(std::optional<QColor> value) const;

    friend bool operator==(const TextStyle &, const TextStyle &) = default;
};

} // namespace tavoni

Q_DECLARE_METATYPE(tavoni::TextStyle)

#pragma once

#include "app/core/responsive.h"

#include <QMarginsF>
#include <QMetaType>
#include <QObject>
#include <QSizeF>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace tavoni {

namespace detail_shape {
Q_NAMESPACE
QML_NAMED_ELEMENT(DetailShape)

/// How a lecture or book screen lays itself out: one pager of pages, or the reading side beside a side pane that
/// is open or folded away.
enum class DetailShape {
    phone,
    wideOpen,
    wideCollapsed,
    // QML reads only keys that start upper-case.
    Phone = phone,
    WideOpen = wideOpen,
    WideCollapsed = wideCollapsed
};
Q_ENUM_NS(DetailShape)

} // namespace detail_shape

using detail_shape::DetailShape;

/// The layout a detail screen chose for its body width, and the width its side pane gets when open.
class DetailLayout
{
    Q_GADGET
    QML_VALUE_TYPE(detailLayout)
    // QML reads the shape as int: Qt 6.4's compiled bindings fail on a property typed with the enum itself.
    Q_PROPERTY(int shape READ shapeValue CONSTANT)
    Q_PROPERTY(double bodyWidth MEMBER bodyWidth CONSTANT)
    Q_PROPERTY(double paneWidth MEMBER paneWidth CONSTANT)
    Q_PROPERTY(bool isWide READ isWide CONSTANT)
    Q_PROPERTY(bool capsReadingWidth READ capsReadingWidth CONSTANT)
    Q_PROPERTY(bool readsWide READ readsWide CONSTANT)

public:
    DetailShape shape = DetailShape::phone;
    double bodyWidth = 0;
    double paneWidth = 0;

    int shapeValue() const { return int(shape); }
    bool isWide() const { return shape != DetailShape::phone; }
    /// A phone layout on a body as wide as a wide layout shows its reading column capped to a readable width.
    bool capsReadingWidth() const { return shape == DetailShape::phone && isTablet(bodyWidth); }
    bool readsWide() const { return isWide() || capsReadingWidth(); }

    /// "DetailLayout(DetailShape.wideOpen, body=880, pane=360)", for logs.
    Q_INVOKABLE QString toString() const;

    friend bool operator==(const DetailLayout &, const DetailLayout &) = default;
};

/// The screen's logical size and the insets it must keep clear. This desktop has no insets; the field stays so the
/// body width is worked out in one place.
struct DetailViewport
{
    QSizeF size;
    QMarginsF insets;

    double bodyWidth() const { return size.width() - insets.left() - insets.right(); }

    friend bool operator==(const DetailViewport &, const DetailViewport &) = default;
};

/// The layout of a body `bodyWidth` wide. With `hysteresis`, a screen that was `phone` turns wide only at a higher
/// width than the one a wide screen falls back at, so a window resized around one width does not flip back and
/// forth. `storedPaneWidth` is the width the user dragged the pane to; `sideCourseCard` (the guided tour's card
/// stands at the side) keeps the screen a phone.
DetailLayout detailLayout(bool hysteresis, std::optional<DetailShape> previous, bool userCollapsed, double bodyWidth,
    double storedPaneWidth, bool sideCourseCard = false);

} // namespace tavoni

Q_DECLARE_METATYPE(tavoni::DetailLayout)

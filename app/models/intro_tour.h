#pragma once

#include <QList>
#include <QMetaType>
#include <QObject>
#include <QSizeF>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace tavoni {

/// What the user may go on to at the end of the guided tour.
enum class IntroTourExit { youtube, file, pdf, record };

namespace intro_tour_placement {
Q_NAMESPACE
QML_NAMED_ELEMENT(IntroTourPlacement)
/// Where the tour's panel stands on the detail screen: below the content, floating over the reading side, or
/// beside the content.
enum class IntroTourPlacement {
    bottom,
    floating,
    side,
    // QML reads only keys that start upper-case.
    Bottom = bottom,
    Floating = floating,
    Side = side
};
Q_ENUM_NS(IntroTourPlacement)
} // namespace intro_tour_placement

using intro_tour_placement::IntroTourPlacement;

/// The guided tour's ask to the detail screen, handed over as the route's extra object.
struct IntroTourRequest
{
    Q_GADGET

public:
    /// The exits the tour's end offers, in the order shown.
    QList<IntroTourExit> exits;
    int nonce = 0;

    friend bool operator==(const IntroTourRequest &, const IntroTourRequest &) = default;
};

/// How a guided tour ended, for the screen that started it: whether it started at all, and the exit the user chose
/// to go on to (none when the tour ended any other way or never started).
struct IntroTourResult
{
    bool started = false;
    std::optional<IntroTourExit> exit;

    friend bool operator==(const IntroTourResult &, const IntroTourResult &) = default;
};

/// Beside the content on a low, wide screen (wider than high, under 600 high, at least 560 wide); below otherwise.
IntroTourPlacement introTourPlacementFor(QSizeF screen);

} // namespace tavoni

Q_DECLARE_METATYPE(tavoni::IntroTourRequest)

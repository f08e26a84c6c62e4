#pragma once

#include "app/widgets/scroll_metrics.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace tavoni {

/// What the reading lists of one lecture screen share with the player above them: whether scrolling folded the
/// player pill, whether the user is dragging its seek bar, and how much of the phone video slot scrolling pushed out
/// of view. The screen makes one, sets the layout flags and its hooks, and hands it down through `PlayerScope`.
class PlayerScrollControl : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool collapsed READ collapsed WRITE setCollapsed NOTIFY collapsedChanged)
    Q_PROPERTY(bool scrubbing READ scrubbing WRITE setScrubbing NOTIFY scrubbingChanged)
    Q_PROPERTY(double youtubeHidden READ youtubeHidden WRITE setYoutubeHidden NOTIFY youtubeHiddenChanged)
    Q_PROPERTY(double youtubeHeight MEMBER youtubeHeight)
    Q_PROPERTY(bool isPhone MEMBER isPhone)
    Q_PROPERTY(bool youtubeCanMove MEMBER youtubeCanMove)

public:
    explicit PlayerScrollControl(QObject *parent = nullptr);

    bool collapsed() const { return m_collapsed; }
    /// A fold while the seek bar is being dragged is ignored; an unfold always applies.
    Q_INVOKABLE void setCollapsed(bool value);
    bool scrubbing() const { return m_scrubbing; }
    void setScrubbing(bool value);
    double youtubeHidden() const { return m_youtubeHidden; }
    /// Clamped to 0..`youtubeHeight` (a negative height counts as 0).
    void setYoutubeHidden(double value);

    /// The list can keep scrolling with the slot fully hidden: its scroll range minus the slot's visible part is at
    /// least one logical pixel.
    bool listCanHoldFullHide(double scrollRange) const;
    /// Pushes the slot further out of view by up to `delta`, only while it may move, its video is paused and the
    /// list can hold the full hide; answers the amount hidden now.
    double hideYoutubeBy(double delta, double scrollRange);
    /// Brings the slot back by up to `delta` while it may move; answers the amount revealed now.
    double revealYoutubeBy(double delta);

    // Set by the screen.
    double youtubeHeight = 0;
    bool isPhone = false;
    bool youtubeCanMove = false;
    std::function<bool()> isYoutubePaused;
    std::function<bool()> isYoutubeBusy;
    /// The hidden amount as drawn now (it lags `youtubeHidden` while the slot animates).
    std::function<double()> visibleYoutubeHidden;
    std::function<void()> onYoutubeDragStart;
    /// Run when a drag ends or a list's metrics change: the screen snaps the slot fully open or fully hidden.
    std::function<void(const ScrollMetrics &)> onSnapYoutube;

    bool youtubePaused() const { return isYoutubePaused && isYoutubePaused(); }
    double visibleHidden() const { return visibleYoutubeHidden ? visibleYoutubeHidden() : 0; }

Q_SIGNALS:
    void collapsedChanged();
    void scrubbingChanged();
    void youtubeHiddenChanged();

private:
    bool youtubeMovable() const;

    bool m_collapsed = false;
    bool m_scrubbing = false;
    double m_youtubeHidden = 0;
};

} // namespace tavoni

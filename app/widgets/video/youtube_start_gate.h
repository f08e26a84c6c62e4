#pragma once

namespace tavoni {

/// The start position a player is made at: `seconds` when it is a finite number above 0, else 0.
double youtubePlayerStart(double seconds);

/// Holds back a new player's position reports until the video has reached the place the player was started at.
/// A player made in the middle of a video first reports the page's own early positions (often 0); passed on, they
/// would throw the lecture's stored place back to the beginning.
class YoutubeStartGate
{
public:
    /// How close to the start a report must be to open the gate, in seconds; a player started no later than this
    /// has its gate open from the outset.
    static constexpr double tolerance = 1.5;

    explicit YoutubeStartGate(double startSeconds = 0);

    double startSeconds() const { return m_startSeconds; }
    bool isOpen() const { return m_open; }

    /// Whether the report of `position` (seconds) counts. A closed gate opens on the first report that lies within
    /// the tolerance of the start and refuses every other one.
    bool accept(double position);
    /// Lets every report through from now on: a seek moves the video on purpose.
    void open() { m_open = true; }

private:
    double m_startSeconds;
    bool m_open;
};

} // namespace tavoni

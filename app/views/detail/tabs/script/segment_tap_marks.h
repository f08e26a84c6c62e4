#pragma once

#include <QHash>
#include <QObject>
#include <QVariant>

namespace tavoni {

/// The marks a tap leaves on script rows, by segment number: pressed for 200 ms and outlined strongly for 450 ms
/// after the last tap. Rows keep their own marks, so quick taps on two rows both show.
class SegmentTapMarks final : public QObject
{
    Q_OBJECT

public:
    explicit SegmentTapMarks(QObject *parent = nullptr);
    ~SegmentTapMarks() override;

    /// Marks `segment` afresh: a tap within the marks' time starts both again.
    void tap(qint64 segment);
    /// Takes every mark away at once (another lecture, the tab going).
    void clear();

    bool pressed(qint64 segment) const { return m_pressed.contains(segment); }
    bool flashing(qint64 segment) const { return m_flashing.contains(segment); }
    /// The marked segment numbers, for QML.
    QVariantList pressedIds() const;
    QVariantList flashingIds() const;

Q_SIGNALS:
    void changed();

private:
    /// Timers by segment: the ids `async::Timers` gave.
    void mark(QHash<qint64, quint64> &marks, qint64 segment, bool pressing);

    QHash<qint64, quint64> m_pressed;
    QHash<qint64, quint64> m_flashing;
};

} // namespace tavoni

#pragma once

#include <QEasingCurve>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

class QPropertyAnimation;

namespace tavoni {

/// Where one laid-out row of a list sits in its viewport, in pixels from the viewport's top.
struct PositionedListItem
{
    int index = 0;
    double top = 0;
    double bottom = 0;

    bool operator==(const PositionedListItem &) const = default;
};

/// Moves a ListView to a row by its index and tells where its laid-out rows sit, so screens can jump to a section
/// or follow playback without knowing row heights. `alignment` is the fraction of the viewport's height above the
/// row's top after the move (0 puts the row at the top, 0.5 in the middle). While one of its moves changes the
/// list's position `programmatic` is true, so scroll listeners can tell them from the user's.
class PositionedListController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    /// The ListView moved; null leaves the controller detached.
    Q_PROPERTY(QQuickItem *list READ list WRITE setList NOTIFY listChanged)
    Q_PROPERTY(bool attached READ attached NOTIFY listChanged)
    /// Animated moves jump instead (bind to `AppMotion.reduced`).
    Q_PROPERTY(bool reducedMotion READ reducedMotion WRITE setReducedMotion NOTIFY reducedMotionChanged)
    Q_PROPERTY(bool programmatic READ programmatic NOTIFY programmaticChanged)

public:
    explicit PositionedListController(QObject *parent = nullptr);
    ~PositionedListController() override;

    QQuickItem *list() const { return m_list; }
    void setList(QQuickItem *list);
    bool attached() const { return !m_list.isNull(); }
    bool reducedMotion() const { return m_reducedMotion; }
    void setReducedMotion(bool reduced);
    bool programmatic() const { return m_programmatic; }

    /// Puts row `index` at `alignment` at once; nothing while detached or for an index outside the list.
    Q_INVOKABLE void jumpTo(int index, double alignment = 0);
    /// Glides row `index` to `alignment` over `durationMs` with `easing` (a QEasingCurve type); a jump under reduced
    /// motion or without a duration. A later move ends an earlier glide.
    Q_INVOKABLE void scrollTo(
        int index, double alignment = 0, int durationMs = 300, int easing = QEasingCurve::InOutCubic);
    /// `scrollTo` along any curve, such as a cubic bezier.
    void scrollTo(int index, double alignment, int durationMs, const QEasingCurve &curve);

    /// The rows laid out in the viewport, top to bottom.
    QList<PositionedListItem> visibleItems() const;
    /// `visibleItems` for QML: maps of index, top and bottom.
    Q_INVOKABLE QVariantList itemTops() const;

Q_SIGNALS:
    void listChanged();
    void reducedMotionChanged();
    void programmaticChanged();

private:
    /// The list position that puts `index` at `alignment`, clamped to the list's ends; none when it cannot.
    std::optional<double> targetFor(int index, double alignment);
    void setContentY(double y);
    void setProgrammatic(bool programmatic);
    void stopGlide();

    QPointer<QQuickItem> m_list;
    bool m_reducedMotion = false;
    bool m_programmatic = false;
    QPointer<QPropertyAnimation> m_glide;
};

} // namespace tavoni

#pragma once

#include "app/theme/reading_scale.h"
#include "app/widgets/inherited_scope.h"
#include "platform/async/guard.h"

#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace tavoni {

class FrameScheduler;
class ReadingWidthStore;

/// The widest the reading column may be, in logical pixels, in readable mode.
inline constexpr double readableColumnCap = 756;
/// How much narrower than the column a line of reading text may be.
inline constexpr double readingTextInset = 56;

/// The widest the reading column may be under a scope in `mode`, or outside any scope (none): the readable cap, or
/// unbounded (infinity).
double readingColumnMaxWidth(std::optional<ReadingWidthMode> mode);
/// The widest a line of reading text may be in a column at most `maxWidth` wide.
double readingTextMaxWidth(double maxWidth);
/// The space left and right of a column at most `maxWidth` wide, centred in `available`: none when it fits.
double readingSideGutter(double maxWidth, double available);

/// What an item reads from the nearest `WideReadingScope` above it, as `WideReadingScope.maxWidth` and so on.
/// Outside any scope it answers as wide mode does, with `inside` false. Scopes of other kinds in between are looked
/// through.
class WideReadingScopeAttached : public tavoni::InheritedScopeAttached
{
    Q_OBJECT
    QML_ANONYMOUS
    /// Whether a scope is above, in either mode.
    Q_PROPERTY(bool inside READ inside NOTIFY changed)
    /// The widest the reading column may be (logical pixels; Infinity when unbounded).
    Q_PROPERTY(double maxWidth READ maxWidth NOTIFY changed)
    /// The widest a line of reading text may be.
    Q_PROPERTY(double textMaxWidth READ textMaxWidth NOTIFY changed)

public:
    explicit WideReadingScopeAttached(QObject *attachee);

    bool inside() const { return scope() != nullptr; }
    double maxWidth() const;
    double textMaxWidth() const { return readingTextMaxWidth(maxWidth()); }
    /// The space left and right that centres the column in `available` width.
    Q_INVOKABLE double sideGutter(double available) const
    {
        return async::guard(
            QStringLiteral("[ReadingMetrics] "), [&] { return readingSideGutter(maxWidth(), available); });
    }

Q_SIGNALS:
    /// The scope above or its mode changed.
    void changed();
};

/// Placed once around a detail screen's layout: tells every item below how wide the reading column may be, following
/// the run's reading width mode. When the mode changes, every vertical list below keeps the reader's place through
/// the re-flow.
class WideReadingScope : public tavoni::InheritedScope
{
    Q_OBJECT
    QML_ELEMENT
    QML_ATTACHED(tavoni::WideReadingScopeAttached)
    /// Whether the column spans the screen rather than being capped.
    Q_PROPERTY(bool wide READ wide NOTIFY modeChanged)

public:
    explicit WideReadingScope(QQuickItem *parent = nullptr);

    ReadingWidthMode mode() const { return m_mode; }
    bool wide() const { return m_mode == ReadingWidthMode::wide; }

    /// The scope reading of `item`, made on first use.
    static WideReadingScopeAttached *of(QObject *item);
    static WideReadingScopeAttached *qmlAttachedProperties(QObject *object);

Q_SIGNALS:
    void modeChanged();

protected:
    void componentComplete() override;

private:
    void followStore();
    void setMode(ReadingWidthMode mode);

    QPointer<ReadingWidthStore> m_store;
    FrameScheduler *m_frames = nullptr;
    ReadingWidthMode m_mode = ReadingWidthMode::readable;
};

} // namespace tavoni

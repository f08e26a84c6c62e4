#pragma once

#include <QHash>
#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace tavoni {

/// The width ÷ height of each page of a book as its images reported it, shared by every tile of one source pages
/// view and kept while tiles come and go, so a page scrolled back in lays out at once.
class AspectStore : public QObject
{
    Q_OBJECT
    QML_ELEMENT

public:
    /// A page not yet decoded is taken as an A-series page standing upright.
    static constexpr double defaultAspect = 0.7072135785007072;

    explicit AspectStore(QObject *parent = nullptr);

    std::optional<double> stored(int page) const;
    /// The stored aspect, else the default one.
    double aspectOf(int page) const { return stored(page).value_or(defaultAspect); }
    /// Stores `aspect` for `page` unless it is not positive or lies within a thousandth of the stored one, which
    /// would only make the layout jitter; true when it was stored.
    bool report(int page, double aspect);

Q_SIGNALS:
    void aspectStored(int page);

private:
    QHash<int, double> m_aspects;
};

/// Whether a reported aspect moves the one kept (none kept: it does).
bool aspectMoved(std::optional<double> kept, double reported);

} // namespace tavoni

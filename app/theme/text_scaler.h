#pragma once

#include <QString>

#include <cstddef>
#include <limits>
#include <memory>

namespace tavoni {

/// Turns a font size into the size shown: the system's text scaling, and the reading scale on top of it.
class TextScaler
{
public:
    virtual ~TextScaler() = default;
    /// The size to show for `fontSize`.
    virtual double scale(double fontSize) const = 0;
    /// The one factor that stands for the scaling where a single number is asked for.
    virtual double textScaleFactor() const = 0;
    /// Same kind and same values.
    virtual bool equals(const TextScaler &other) const = 0;
    virtual std::size_t hash() const = 0;
    virtual QString toString() const = 0;

    friend bool operator==(const TextScaler &a, const TextScaler &b) { return a.equals(b); }
};

/// Scales every size by one factor; factor 1 is no scaling (the system's text scaling on this desktop).
class LinearTextScaler final : public TextScaler
{
public:
    explicit LinearTextScaler(double factor = 1.0)
        : m_factor(factor)
    {
    }
    static std::shared_ptr<const TextScaler> noScaling();

    double scale(double fontSize) const override { return fontSize * m_factor; }
    double textScaleFactor() const override { return m_factor; }
    bool equals(const TextScaler &other) const override;
    std::size_t hash() const override;
    QString toString() const override;

private:
    double m_factor;
};

/// The reading scale applied over the surrounding scaler, optionally held within bounds. Nested reading scopes
/// replace each other's factor (`withReading`), they never multiply.
class ReadingTextScaler final : public TextScaler
{
public:
    static constexpr double unbounded = std::numeric_limits<double>::infinity();

    ReadingTextScaler(std::shared_ptr<const TextScaler> base, double readingFactor, double minScaleFactor = 0,
        double maxScaleFactor = unbounded);

    const std::shared_ptr<const TextScaler> &base() const { return m_base; }
    double readingFactor() const { return m_readingFactor; }
    double minScaleFactor() const { return m_min; }
    double maxScaleFactor() const { return m_max; }

    /// The base's scale of factor × size; within min × size .. max × size only when bounded.
    double scale(double fontSize) const override;
    /// The base's factor × the reading factor, within min .. max.
    double textScaleFactor() const override;
    /// Narrows the bounds: the smaller maximum, and the larger minimum but never above that maximum.
    ReadingTextScaler clamp(double minScaleFactor = 0, double maxScaleFactor = unbounded) const;
    /// The same base and bounds with another reading factor.
    ReadingTextScaler withReading(double readingFactor) const;

    bool equals(const TextScaler &other) const override;
    std::size_t hash() const override;
    /// "ReadingTextScaler(읽기 1.10 · 바탕 <base>)".
    QString toString() const override;

private:
    std::shared_ptr<const TextScaler> m_base;
    double m_readingFactor;
    double m_min;
    double m_max;
};

} // namespace tavoni

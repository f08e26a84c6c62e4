#pragma once

#include "platform/db/schema.h"
#include "platform/time/instant.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <limits>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

struct sqlite3_stmt;

namespace tavoni::db {

// How entity fields are stored and read back.
//
//   member type          column                 nothing stored: required / optional
//   QString              TEXT (UTF-8)           ""          / no value
//   std::int64_t/qint64  INTEGER                INT64_MIN   / no value (an optional INT64_MIN is stored as nothing)
//   double               REAL (NaN as nothing)  NaN         / no value
//   time::Instant        INTEGER µs since epoch epoch       / no value
//   bool                 INTEGER 0/1            false       / no value (so an optional bool keeps three states)
//   QList<qint64>        TEXT, JSON array       []          / no value
//   QStringList          TEXT, JSON array       []          / no value
//
// A member of type T is required, std::optional<T> optional, Required<T> required and must be assigned before the
// first put. "Nothing stored" also covers rows written before a column existed, so a column added later reads by
// this table in old rows: give such a column a migration step or a harmless default rather than relying on it.

/// The id of an entity not stored yet; the first put replaces it with the next id of its collection.
inline constexpr std::int64_t kAutoId = std::numeric_limits<std::int64_t>::min();

/// A value as bound to a statement: nothing (NULL), an integer, a real or a text.
using Value = std::variant<std::monostate, std::int64_t, double, QString>;

/// A required field without a default: storing the entity before the field was assigned throws MissingRequired,
/// since an empty text or epoch written by mistake would look like real data. A value read back counts as assigned.
template<typename T> class Required
{
public:
    Required() = default;
    template<typename U = T>
    requires std::is_constructible_v<T, U &&> &&(!std::is_same_v<std::remove_cvref_t<U>, Required>)Required(U &&value)
        : value_(std::forward<U>(value))
        , assigned_(true)
    {
    }

    const T &value() const { return value_; }
    const T &operator*() const { return value_; }
    const T *operator->() const { return &value_; }
    operator const T &() const { return value_; }
    bool isAssigned() const { return assigned_; }

    friend bool operator==(const Required &a, const Required &b) { return a.value_ == b.value_; }
    template<typename U>
    requires(!std::is_same_v<std::remove_cvref_t<U>, Required>) && requires(const T &t, const U &u) { t == u; }
    friend bool operator==(const Required &a, const U &b) { return a.value_ == b; }

private:
    T value_ {};
    bool assigned_ = false;
};

/// The columns of the current result row.
class RowReader
{
public:
    explicit RowReader(sqlite3_stmt *statement)
        : statement_(statement)
    {
    }
    bool isNull(int column) const;
    std::int64_t integer(int column) const;
    double real(int column) const;
    /// Throws StorageError for bytes that are not UTF-8: stored text is never silently repaired.
    QString text(int column) const;

private:
    sqlite3_stmt *statement_;
};

namespace detail {

QString encodeList(const QList<qint64> &values);
QString encodeList(const QStringList &values);
QList<qint64> decodeInt64List(const QString &text);
QStringList decodeStringList(const QString &text);
/// A JSON array of the values, the one parameter of an any-of condition.
QString jsonArray(const std::vector<Value> &values);

template<typename T> struct Scalar;

template<> struct Scalar<QString>
{
    static constexpr PropertyType type = PropertyType::String;
    static Value write(const QString &v) { return v; }
    static QString read(const RowReader &row, int column) { return row.text(column); }
    static QString absent() { return {}; }
    static bool isMarker(const QString &) { return false; }
};

template<typename T>
requires(std::is_same_v<T, std::int64_t> || std::is_same_v<T, qint64>) struct Scalar<T>
{
    static constexpr PropertyType type = PropertyType::Int64;
    static Value write(T v) { return static_cast<std::int64_t>(v); }
    static T read(const RowReader &row, int column) { return static_cast<T>(row.integer(column)); }
    static T absent() { return static_cast<T>(kAutoId); }
    static bool isMarker(T v) { return v == static_cast<T>(kAutoId); }
};

template<> struct Scalar<double>
{
    static constexpr PropertyType type = PropertyType::Double;
    static Value write(double v) { return v; }
    static double read(const RowReader &row, int column) { return row.real(column); }
    static double absent() { return std::numeric_limits<double>::quiet_NaN(); }
    static bool isMarker(double) { return false; }
};

template<> struct Scalar<bool>
{
    static constexpr PropertyType type = PropertyType::Bool;
    static Value write(bool v) { return std::int64_t { v ? 1 : 0 }; }
    static bool read(const RowReader &row, int column) { return row.integer(column) != 0; }
    static bool absent() { return false; }
    static bool isMarker(bool) { return false; }
};

template<> struct Scalar<time::Instant>
{
    static constexpr PropertyType type = PropertyType::DateTime;
    static Value write(time::Instant v) { return v.micros; }
    static time::Instant read(const RowReader &row, int column) { return time::Instant { row.integer(column) }; }
    static time::Instant absent() { return {}; }
    static bool isMarker(time::Instant) { return false; }
};

template<> struct Scalar<QList<qint64>>
{
    static constexpr PropertyType type = PropertyType::Int64List;
    static Value write(const QList<qint64> &v) { return encodeList(v); }
    static QList<qint64> read(const RowReader &row, int column) { return decodeInt64List(row.text(column)); }
    static QList<qint64> absent() { return {}; }
    static bool isMarker(const QList<qint64> &) { return false; }
};

template<> struct Scalar<QStringList>
{
    static constexpr PropertyType type = PropertyType::StringList;
    static Value write(const QStringList &v) { return encodeList(v); }
    static QStringList read(const RowReader &row, int column) { return decodeStringList(row.text(column)); }
    static QStringList absent() { return {}; }
    static bool isMarker(const QStringList &) { return false; }
};

} // namespace detail

/// How a member type is stored: `Base` is the stored scalar, `Plain` what a read of the column gives.
template<typename M> struct FieldTraits
{
    using Base = M;
    using Plain = M;
    static constexpr PropertyType type = detail::Scalar<M>::type;
    static constexpr bool required = true;
    static Value write(const M &v) { return detail::Scalar<M>::write(v); }
    static Plain read(const RowReader &row, int column)
    {
        return row.isNull(column) ? detail::Scalar<M>::absent() : detail::Scalar<M>::read(row, column);
    }
    static bool assigned(const M &) { return true; }
};

template<typename T> struct FieldTraits<std::optional<T>>
{
    using Base = T;
    using Plain = std::optional<T>;
    static constexpr PropertyType type = detail::Scalar<T>::type;
    static constexpr bool required = false;
    static Value write(const std::optional<T> &v)
    {
        if (!v || detail::Scalar<T>::isMarker(*v))
            return std::monostate {};
        return detail::Scalar<T>::write(*v);
    }
    static Plain read(const RowReader &row, int column)
    {
        if (row.isNull(column))
            return std::nullopt;
        T value = detail::Scalar<T>::read(row, column);
        if (detail::Scalar<T>::isMarker(value))
            return std::nullopt;
        return value;
    }
    static bool assigned(const std::optional<T> &) { return true; }
};

template<typename T> struct FieldTraits<Required<T>>
{
    using Base = T;
    using Plain = T;
    static constexpr PropertyType type = detail::Scalar<T>::type;
    static constexpr bool required = true;
    static Value write(const Required<T> &v) { return detail::Scalar<T>::write(*v); }
    static Plain read(const RowReader &row, int column) { return FieldTraits<T>::read(row, column); }
    static bool assigned(const Required<T> &v) { return v.isAssigned(); }
};

/// The bound form of a key or condition value of the stored scalar type T.
template<typename T> Value toValue(const T &value)
{
    return detail::Scalar<T>::write(value);
}

} // namespace tavoni::db

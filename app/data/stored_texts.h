#pragma once

#include <QLatin1String>
#include <QString>
#include <QStringView>

#include <array>
#include <cstddef>
#include <optional>
#include <utility>

namespace tavoni {

/// The texts an enumeration is stored as. States and kinds go into the database as these texts, never as
/// ordinals, so reordering an enumeration or a newer build's extra value never changes what a stored row means.
template<typename E, std::size_t N> using StoredTexts = std::array<std::pair<E, QLatin1String>, N>;

/// The text `value` is stored as ("" for a value the table lacks).
template<typename E, std::size_t N> QString storedTextIn(const StoredTexts<E, N> &table, E value)
{
    for (const auto &[entry, text] : table) {
        if (entry == value)
            return text;
    }
    return {};
}

/// The value stored as exactly `text`, or none; each reader picks its own fallback for none.
template<typename E, std::size_t N> std::optional<E> readStoredText(const StoredTexts<E, N> &table, QStringView text)
{
    for (const auto &[entry, name] : table) {
        if (text == name)
            return entry;
    }
    return std::nullopt;
}

} // namespace tavoni

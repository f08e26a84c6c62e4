#pragma once

#include "app/core/list_parse_site.h"

#include <QHashFunctions>
#include <QString>

#include <optional>

namespace tavoni {

/// Where a drop count belongs: a list site and, for lists of one lecture or conversation, its id.
struct ListParseKey
{
    ListParseSite site;
    std::optional<QString> scope;

    friend bool operator==(const ListParseKey &, const ListParseKey &) = default;

    /// The site's name, with "@" and the scope when there is one.
    QString toString() const;
};

inline size_t qHash(const ListParseKey &key, size_t seed = 0)
{
    return qHashMulti(seed, static_cast<int>(key.site), key.scope.has_value(), key.scope.value_or(QString()));
}

} // namespace tavoni

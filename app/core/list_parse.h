#pragma once

#include "app/core/list_parse_ledger.h"
#include "app/core/list_parse_site.h"

#include <QJsonArray>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <functional>
#include <optional>
#include <type_traits>

namespace tavoni {

/// The readable items of a list, in input order, and how many were left out.
template<typename T> struct ParsedList
{
    QList<T> items;
    int dropped = 0;
};

/// One report of items left out of one read of a list.
struct ListParseDrop
{
    ListParseSite site;
    std::optional<QString> scope;
    int dropped = 0;
    /// Every item of that read, kept or not.
    int total = 0;
    /// Why the first item failed, without the raw value found.
    QString reason;
};

using ListParseDropSink = std::function<void(const ListParseDrop &)>;

/// The list under `field` of a reply map; throws FormatError when the reply is not a map or the field not a list.
QVariantList requireListField(const QVariant &json, const QString &field);

namespace detail {

/// The bookkeeping of one parseItems call. While an outer list is read, its scope is the ledger's current outer
/// scope, so inner lists read inside its items are counted under it; leaving restores the previous one.
class ListParseRun
{
public:
    ListParseRun(ListParseLedger &ledger, ListParseSite site, std::optional<QString> scope);
    ~ListParseRun();
    ListParseRun(const ListParseRun &) = delete;
    ListParseRun &operator=(const ListParseRun &) = delete;

    void countItem() { ++m_total; }
    /// Counts the item as dropped; call inside the handler of its failure.
    void dropCurrentItem();
    /// Records the count in the ledger and reports a drop to the sink.
    void finish();
    int dropped() const { return m_dropped; }

private:
    void restoreOuterScope();

    ListParseLedger &m_ledger;
    ListParseSite m_site;
    std::optional<QString> m_scope;
    std::optional<QString> m_previousOuterScope;
    bool m_restorePending = false;
    int m_total = 0;
    int m_dropped = 0;
    std::optional<QString> m_reason;
};

} // namespace detail

namespace detail {

template<typename T, typename Items, typename Parser>
ParsedList<T> parseEach(
    ListParseLedger &ledger, const Items &items, Parser &parser, ListParseSite site, std::optional<QString> scope)
{
    ListParseRun run(ledger, site, std::move(scope));
    ParsedList<T> parsed;
    for (const auto &item : items) {
        run.countItem();
        try {
            parsed.items.append(std::invoke(parser, item));
        } catch (...) {
            run.dropCurrentItem();
        }
    }
    run.finish();
    parsed.dropped = run.dropped();
    return parsed;
}

} // namespace detail

/// Reads a list item by item: `parser` turns one item into a T or throws; a failing item is left out and counted
/// in `ledger` under (site, scope), never failing the whole list. An inner site read without a scope takes the scope of
/// the outer list being read; a read of an outer site starts its inner counts for the scope from zero. An inner read
/// must run synchronously inside the outer parser.
template<typename Parser, typename T = std::remove_cvref_t<std::invoke_result_t<Parser &, const QVariant &>>>
ParsedList<T> parseItems(ListParseLedger &ledger, const QVariantList &items, Parser parser, ListParseSite site,
    std::optional<QString> scope = std::nullopt)
{
    return detail::parseEach<T>(ledger, items, parser, site, std::move(scope));
}

/// The same over a JSON array as it came from the server, each item handed to `parser` as a JSON value.
template<typename Parser, typename T = std::remove_cvref_t<std::invoke_result_t<Parser &, const QJsonValue &>>>
ParsedList<T> parseItems(ListParseLedger &ledger, const QJsonArray &items, Parser parser, ListParseSite site,
    std::optional<QString> scope = std::nullopt)
{
    return detail::parseEach<T>(ledger, items, parser, site, std::move(scope));
}

} // namespace tavoni

#pragma once

#include "platform/db/collection_core.h"
#include "platform/db/condition.h"
#include "platform/db/entity_schema.h"

#include <algorithm>
#include <optional>
#include <set>
#include <vector>

namespace tavoni::db {

/// A query over a collection of E, built step by step and run by one of the finishing calls:
///
///   lectures.query().where(db::eq(&LectureEntity::folderId, id) && db::isNull(&LectureEntity::localDeletedAt))
///       .sortByDesc(&LectureEntity::createdAt).limit(20).findAll();
///
/// Rows come in id order unless sorted; equal sort keys keep id order in the sort's direction.
template<typename E> class Query
{
public:
    Query(CollectionCore &core, const Schema<E> &schema)
        : core_(&core)
        , schema_(&schema)
    {
    }

    /// Adds a condition; several where() calls must all hold.
    Query &where(const Condition<E> &condition)
    {
        selection_.where = selection_.where
            ? detail::makeGroup(detail::ConditionNode::Kind::And, { selection_.where, condition.node() })
            : condition.node();
        return *this;
    }
    /// Orders by one property (a later call replaces it); rows without a value come first.
    template<typename M> Query &sortBy(M E::*member) { return sort(member, false); }
    template<typename M> Query &sortByDesc(M E::*member) { return sort(member, true); }
    /// Keeps one row per value of the property: the first of them by id.
    template<typename M> Query &distinctBy(M E::*member)
    {
        selection_.distinctColumn = schema_->column(member);
        return *this;
    }
    Query &limit(std::int64_t count)
    {
        selection_.limit = count;
        return *this;
    }

    std::vector<E> findAll() const
    {
        std::vector<E> rows;
        core_->select(selection_, {}, [&](const RowReader &row) { rows.push_back(schema_->fromRow(row)); });
        return rows;
    }
    std::optional<E> findFirst() const
    {
        Selection first = selection_;
        first.limit = 1;
        if (selection_.limit)
            first.limit = std::min<std::int64_t>(*selection_.limit, 1);
        std::optional<E> found;
        core_->select(first, {}, [&](const RowReader &row) { found = schema_->fromRow(row); });
        return found;
    }
    std::int64_t count() const { return core_->count(selection_); }
    /// Deletes the selected rows; returns how many.
    std::int64_t removeAll(WriteTxn &txn) const { return core_->remove(txn, selection_); }

    /// One property of each selected row, in row order, read by the same rules as whole rows.
    template<typename M> std::vector<typename FieldTraits<M>::Plain> project(M E::*member) const
    {
        std::vector<typename FieldTraits<M>::Plain> values;
        core_->select(selection_, schema_->column(member),
            [&](const RowReader &row) { values.push_back(FieldTraits<M>::read(row, 0)); });
        return values;
    }
    /// The different values of one property among the selected rows, in the order they are first seen.
    template<typename M> std::vector<typename FieldTraits<M>::Plain> distinctValues(M E::*member) const
    {
        std::vector<typename FieldTraits<M>::Plain> values;
        std::set<typename FieldTraits<M>::Plain> seen;
        for (auto &value : project(member)) {
            if (seen.insert(value).second)
                values.push_back(std::move(value));
        }
        return values;
    }

private:
    template<typename M> Query &sort(M E::*member, bool descending)
    {
        selection_.sortColumn = schema_->column(member);
        selection_.descending = descending;
        return *this;
    }

    CollectionCore *core_;
    const Schema<E> *schema_;
    Selection selection_;
};

} // namespace tavoni::db

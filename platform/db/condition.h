#pragma once

#include "platform/db/entity_schema.h"
#include "platform/db/value_mapping.h"

#include <QByteArray>

#include <initializer_list>
#include <memory>
#include <type_traits>
#include <vector>

namespace tavoni::db {

namespace detail {

struct ConditionNode
{
    enum class Kind { Never, Equal, AnyOf, IsNull, IsNotNull, Less, Greater, And, Or, Not };
    Kind kind = Kind::Never;
    QString column;
    Value value;
    std::vector<std::shared_ptr<const ConditionNode>> children;
};
using ConditionPtr = std::shared_ptr<const ConditionNode>;

ConditionPtr makeLeaf(ConditionNode::Kind kind, QString column, Value value = {});
ConditionPtr makeGroup(ConditionNode::Kind kind, std::vector<ConditionPtr> children);
/// Appends the condition's SQL; its values go to `parameters` in order, never into the text.
void render(const ConditionNode &node, QByteArray &sql, std::vector<Value> &parameters);

template<typename M> using BaseOf = typename FieldTraits<M>::Base;

template<typename T>
concept Matchable = std::is_same_v<T, QString> || std::is_same_v<T, bool> || std::is_same_v<T, time::Instant> ||(
    std::is_integral_v<T> && sizeof(T) == 8);

template<typename T>
concept Ordered = std::is_same_v<T, time::Instant> ||(std::is_integral_v<T> && sizeof(T) == 8);

template<typename E, typename M> QString columnOf(M E::*member)
{
    return E::schema().column(member);
}

} // namespace detail

/// A condition on rows of E. Combine with &&, || and !, or with allOf / anyOf for a group of any size.
/// eq, lt, gt and anyOf never match a row where the property has no stored value, so a range over dates never
/// catches a row without a date; an any-of over an empty list matches nothing.
template<typename E> class Condition
{
public:
    explicit Condition(detail::ConditionPtr node)
        : node_(std::move(node))
    {
    }
    const detail::ConditionPtr &node() const { return node_; }

    friend Condition operator&&(const Condition &a, const Condition &b)
    {
        return Condition(detail::makeGroup(detail::ConditionNode::Kind::And, { a.node_, b.node_ }));
    }
    friend Condition operator||(const Condition &a, const Condition &b)
    {
        return Condition(detail::makeGroup(detail::ConditionNode::Kind::Or, { a.node_, b.node_ }));
    }
    friend Condition operator!(const Condition &a)
    {
        return Condition(detail::makeGroup(detail::ConditionNode::Kind::Not, { a.node_ }));
    }

private:
    detail::ConditionPtr node_;
};

/// Property equals the value exactly (texts case-sensitively).
template<typename E, typename M>
requires detail::Matchable<detail::BaseOf<M>> Condition<E> eq(
    M E::*member, const std::type_identity_t<detail::BaseOf<M>> &value)
{
    return Condition<E>(detail::makeLeaf(detail::ConditionNode::Kind::Equal, detail::columnOf(member), toValue(value)));
}

/// Property equals one of the values. The list travels as one parameter, so its length is not limited.
template<typename E, typename M, typename Range>
requires detail::Matchable<detail::BaseOf<M>> Condition<E> anyOf(M E::*member, const Range &values)
{
    using Base = detail::BaseOf<M>;
    std::vector<Value> bound;
    for (const auto &value : values)
        bound.push_back(toValue(static_cast<Base>(value)));
    if (bound.empty())
        return Condition<E>(detail::makeLeaf(detail::ConditionNode::Kind::Never, {}));
    return Condition<E>(
        detail::makeLeaf(detail::ConditionNode::Kind::AnyOf, detail::columnOf(member), detail::jsonArray(bound)));
}

template<typename E, typename M>
requires detail::Matchable<detail::BaseOf<M>> Condition<E> anyOf(
    M E::*member, std::initializer_list<std::type_identity_t<detail::BaseOf<M>>> values)
{
    return anyOf<E, M, std::initializer_list<detail::BaseOf<M>>>(member, values);
}

/// Property has no stored value.
template<typename E, typename M> Condition<E> isNull(M E::*member)
{
    return Condition<E>(detail::makeLeaf(detail::ConditionNode::Kind::IsNull, detail::columnOf(member)));
}

template<typename E, typename M> Condition<E> isNotNull(M E::*member)
{
    return Condition<E>(detail::makeLeaf(detail::ConditionNode::Kind::IsNotNull, detail::columnOf(member)));
}

/// Property strictly below the bound (date-times compare as instants).
template<typename E, typename M>
requires detail::Ordered<detail::BaseOf<M>> Condition<E> lt(
    M E::*member, const std::type_identity_t<detail::BaseOf<M>> &bound)
{
    return Condition<E>(detail::makeLeaf(detail::ConditionNode::Kind::Less, detail::columnOf(member), toValue(bound)));
}

/// Property strictly above the bound.
template<typename E, typename M>
requires detail::Ordered<detail::BaseOf<M>> Condition<E> gt(
    M E::*member, const std::type_identity_t<detail::BaseOf<M>> &bound)
{
    return Condition<E>(
        detail::makeLeaf(detail::ConditionNode::Kind::Greater, detail::columnOf(member), toValue(bound)));
}

/// True when any of the conditions holds; an empty group holds for no row.
template<typename E> Condition<E> anyOf(std::initializer_list<Condition<E>> conditions)
{
    std::vector<detail::ConditionPtr> nodes;
    for (const Condition<E> &c : conditions)
        nodes.push_back(c.node());
    return Condition<E>(detail::makeGroup(detail::ConditionNode::Kind::Or, std::move(nodes)));
}

/// True when all of the conditions hold.
template<typename E> Condition<E> allOf(std::initializer_list<Condition<E>> conditions)
{
    std::vector<detail::ConditionPtr> nodes;
    for (const Condition<E> &c : conditions)
        nodes.push_back(c.node());
    return Condition<E>(detail::makeGroup(detail::ConditionNode::Kind::And, std::move(nodes)));
}

} // namespace tavoni::db

/*
 * Builds condition trees and turns them into the text of a WHERE clause. Leaves and groups are
 * shared, immutable nodes once built, so one condition can be part of several larger ones. render
 * walks the tree depth first, and join calls it again for each child.
 */
#include "platform/db/condition.h"

#include "platform/db/connection.h"

namespace tavoni::db::detail {

ConditionPtr makeLeaf(ConditionNode::Kind kind, QString column, Value value)
{
    auto node = std::make_shared<ConditionNode>();
    node->kind = kind;
    node->column = std::move(column);
    node->value = std::move(value);
    return node;
}

ConditionPtr makeGroup(ConditionNode::Kind kind, std::vector<ConditionPtr> children)
{
    auto node = std::make_shared<ConditionNode>();
    node->kind = kind;
    node->children = std::move(children);
    return node;
}

namespace {

// The mark and its value are added together, which keeps the nth question mark paired with the nth
// parameter however deep the tree is.
void comparison(const ConditionNode &node, const char *op, QByteArray &sql, std::vector<Value> &parameters)
{
    sql += quoted(node.column);
    sql += op;
    parameters.push_back(node.value);
}

// Two children under And give ("a" = ? AND "b" < ?); the parentheses keep an Or nested in an And
// from regrouping. An empty group becomes the given constant: 1 for And, 0 for Or.
void join(const ConditionNode &node, const char *op, const char *empty, QByteArray &sql, std::vector<Value> &parameters)
{
    if (node.children.empty()) {
        sql += empty;
        return;
    }
    sql += '(';
    for (std::size_t i = 0; i < node.children.size(); ++i) {
        if (i > 0)
            sql += op;
        render(*node.children[i], sql, parameters);
    }
    sql += ')';
}

} // namespace

void render(const ConditionNode &node, QByteArray &sql, std::vector<Value> &parameters)
{
    using Kind = ConditionNode::Kind;
    switch (node.kind) {
    case Kind::Never:
        sql += '0';
        return;
    case Kind::Equal:
        comparison(node, " = ?", sql, parameters);
        return;
    case Kind::AnyOf:
        comparison(node, " IN (SELECT value FROM json_each(?))", sql, parameters);
        return;
    case Kind::IsNull:
        sql += quoted(node.column) + " IS NULL";
        return;
    case Kind::IsNotNull:
        sql += quoted(node.column) + " IS NOT NULL";
        return;
    case Kind::Less:
        comparison(node, " < ?", sql, parameters);
        return;
    case Kind::Greater:
        comparison(node, " > ?", sql, parameters);
        return;
    case Kind::And:
        join(node, " AND ", "1", sql, parameters);
        return;
    case Kind::Or:
        join(node, " OR ", "0", sql, parameters);
        return;
    // Not holds one child, so the operator is never written and join only adds the parentheses.
    // NOT of null is null in SQL, so a row without a value matches neither an equality nor its
    // negation.
    case Kind::Not:
        sql += "NOT ";
        join(node, "", "0", sql, parameters);
        return;
    }
}

} // namespace tavoni::db::detail

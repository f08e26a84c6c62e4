#pragma once

#include "platform/db/errors.h"
#include "platform/db/schema.h"
#include "platform/db/value_mapping.h"

#include <cstddef>
#include <functional>
#include <stdexcept>
#include <typeindex>
#include <utility>
#include <vector>

namespace tavoni::db {

// An entity is a plain struct with an `std::int64_t` id member starting at kAutoId and one member per property;
// its static `schema()` declares the collection. The field list is both the column list and the binder:
//
//   struct NoteEntity
//   {
//       std::int64_t id = db::kAutoId;
//       db::Required<QString> key;               // no default: must be assigned before the first put
//       std::optional<time::Instant> seenAt;
//       std::int64_t revision = 0;
//
//       static const db::Schema<NoteEntity> &schema()
//       {
//           static const db::Schema<NoteEntity> schema{
//               "NoteEntity", "id", &NoteEntity::id,
//               {db::field("key", &NoteEntity::key), db::field("revision", &NoteEntity::revision),
//                db::field("seenAt", &NoteEntity::seenAt)},
//               {db::replaceIndex("key")}};
//           return schema;
//       }
//   };

namespace detail {

/// Where a member sits inside its entity; with the member's type it names a field without a string.
template<typename E, typename M> std::ptrdiff_t memberOffset(M E::*member)
{
    static const E probe {};
    return reinterpret_cast<const char *>(&(probe.*member)) - reinterpret_cast<const char *>(&probe);
}

} // namespace detail

/// One declared field: its stored property and how to move it between the entity and a row.
template<typename E> struct Field
{
    Property property;
    std::ptrdiff_t offset = 0;
    std::type_index memberType = typeid(void);
    std::function<Value(const E &)> write;
    std::function<void(const RowReader &, int, E &)> read;
    std::function<bool(const E &)> assigned;
};

/// Declares the property `name` stored from `member`; its type and whether it is required follow the member type.
template<typename E, typename M> Field<E> field(QString name, M E::*member)
{
    using Traits = FieldTraits<M>;
    return Field<E> { Property { std::move(name), Traits::type, Traits::required }, detail::memberOffset(member),
        typeid(M), [member](const E &entity) { return Traits::write(entity.*member); },
        [member](const RowReader &row, int column, E &entity) { entity.*member = Traits::read(row, column); },
        [member](const E &entity) { return Traits::assigned(entity.*member); } };
}

/// The declaration of a collection of E. It must outlive the database (declare it as a static).
template<typename E> class Schema : public CollectionSchema
{
public:
    Schema(QString name, QString idColumn, std::int64_t E::*id, std::vector<Field<E>> fields,
        std::vector<Index> indexes = {})
        : id_(id)
        , fields_(std::move(fields))
    {
        this->name = std::move(name);
        this->idColumn = std::move(idColumn);
        for (const Field<E> &f : fields_)
            properties.push_back(f.property);
        this->indexes = std::move(indexes);
        validate(*this);
    }
    Schema(const Schema &) = delete;
    Schema &operator=(const Schema &) = delete;

    std::int64_t E::*id() const { return id_; }
    const std::vector<Field<E>> &fields() const { return fields_; }

    /// The column a member is stored in; a member that was not declared is a programming error.
    template<typename M> QString column(M E::*member) const
    {
        const std::ptrdiff_t offset = detail::memberOffset(member);
        if constexpr (std::is_same_v<M, std::int64_t>) {
            if (offset == detail::memberOffset(id_))
                return idColumn;
        }
        for (const Field<E> &f : fields_) {
            if (f.offset == offset && f.memberType == typeid(M))
                return f.property.name;
        }
        throw std::invalid_argument((name + QStringLiteral(": member is not a declared field")).toStdString());
    }

    /// The row of an entity in property order; refuses an entity with a must-assign field never assigned.
    std::vector<Value> toRow(const E &entity) const
    {
        std::vector<Value> row;
        row.reserve(fields_.size());
        for (const Field<E> &f : fields_) {
            if (!f.assigned(entity))
                throw MissingRequired(name, f.property.name);
            row.push_back(f.write(entity));
        }
        return row;
    }

    /// An entity from a row whose column 0 is the id and the next ones the properties in order.
    E fromRow(const RowReader &row) const
    {
        E entity {};
        entity.*id_ = row.integer(0);
        for (std::size_t i = 0; i < fields_.size(); ++i)
            fields_[i].read(row, static_cast<int>(i) + 1, entity);
        return entity;
    }

private:
    std::int64_t E::*id_;
    std::vector<Field<E>> fields_;
};

} // namespace tavoni::db

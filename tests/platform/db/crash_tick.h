#pragma once

#include "platform/db/entity_schema.h"

namespace tavoni::db::test {

/// One commit of the crash writer: its run and its number within the run.
struct TickEntity
{
    std::int64_t id = kAutoId;
    std::int64_t run = 0;
    std::int64_t seq = 0;
    QString payload;

    static const Schema<TickEntity> &schema()
    {
        static const Schema<TickEntity> schema { "Tick", "id", &TickEntity::id,
            { field("payload", &TickEntity::payload), field("run", &TickEntity::run), field("seq", &TickEntity::seq) },
            { index("run") } };
        return schema;
    }
};

} // namespace tavoni::db::test

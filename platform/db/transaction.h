#pragma once

#include <cstdint>

namespace tavoni::db {

class Database;
class CollectionCore;
namespace detail {
class Engine;
}

/// Options of a write transaction. A silent one tells no change watcher (used to wait for earlier writes).
struct TxnOptions
{
    bool silent = false;
};

/// Proof of a running write transaction: every write takes one, so a write outside a transaction does not
/// compile, and a token of another database's transaction is refused with WriteOutsideTxn. It lives only as long
/// as the body it was handed to.
class WriteTxn
{
public:
    WriteTxn(const WriteTxn &) = delete;
    WriteTxn &operator=(const WriteTxn &) = delete;

private:
    friend class Database;
    friend class detail::Engine;
    WriteTxn(detail::Engine *engine, std::uint64_t generation)
        : engine_(engine)
        , generation_(generation)
    {
    }
    detail::Engine *engine_;
    std::uint64_t generation_;
};

} // namespace tavoni::db

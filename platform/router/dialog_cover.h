#pragma once

#include <QPointer>

namespace tavoni::router {

class Router;

/// A dialog's claim on the top page: while any claim is held, the top page counts as covered. Made by
/// `Router::coverWithDialog`; the claim ends with `release` or when the handle goes.
class DialogCover
{
public:
    DialogCover() = default;
    DialogCover(DialogCover &&other) noexcept;
    DialogCover &operator=(DialogCover &&other) noexcept;
    DialogCover(const DialogCover &) = delete;
    DialogCover &operator=(const DialogCover &) = delete;
    ~DialogCover() { release(); }

    void release();
    bool isHeld() const { return m_token != 0; }

private:
    friend class Router;
    DialogCover(Router *router, int token)
        : m_router(router)
        , m_token(token)
    {
    }

    QPointer<Router> m_router;
    int m_token = 0;
};

} // namespace tavoni::router

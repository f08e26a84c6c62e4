/*
 * Replaces a reading list in tests: it draws nothing, notes the requests to move it in public
 * members and answers measurements from values the test has set. Jumps and glides go into one
 * vector, so their order can be checked; the other kinds of movement have their own. Glides are
 * coroutines that a test can hold open, which lets it act while one is still running.
 */
#pragma once

#include "app/views/detail/tabs/reading_list.h"
#include "tests/support/event_loop.h"

#include <qcoro/qcorosignal.h>

#include <QHash>
#include <QObject>
#include <QString>

#include <memory>
#include <ostream>
#include <vector>

namespace tavoni::test {

struct Move
{
    int index = 0;
    double alignment = 0;
    bool glide = false;
    friend bool operator==(const Move &, const Move &) = default;
};

// Lets gtest print a readable move when a comparison fails: index 3, alignment 0.5 and glide set
// give "glide 3 to 0.5".
inline std::ostream &operator<<(std::ostream &out, const Move &move)
{
    return out << (move.glide ? "glide " : "jump ") << move.index << " to " << move.alignment;
}

/// A list that records how it is moved. Glides end at once unless `holdGlides`, then when `endGlides` is called.
class FakeReadingList final : public ReadingList
{
public:
    bool attached() const override { return isAttached; }
    void jumpTo(int index, double alignment) override { moves.push_back({ index, alignment, false }); }
    QCoro::Task<> scrollOrJump(int index, double alignment) override
    {
        // Noted before any waiting, so a test sees a held glide as soon as it is asked for.
        moves.push_back({ index, alignment, true });
        if (!holdGlides)
            co_return;
        // A glide ends when its token is renamed.
        QObject *glide = glides.emplace_back(std::make_unique<QObject>()).get();
        // The token lives on the heap by itself, so this pointer stays valid when the vector
        // grows. The signal is awaited on that one object, which keeps several held glides apart.
        auto ended = qCoro(glide, &QObject::objectNameChanged);
        co_await std::move(ended);
    }
    std::optional<ScrollAnchorGeometry> measure(const QVariant &anchor) const override
    {
        const auto found = anchorTops.constFind(anchor.toString());
        if (found == anchorTops.constEnd())
            return std::nullopt;
        ScrollAnchorGeometry geometry;
        // A fixed scroll state: 1000 of 5000 pixels scrolled, in a viewport 600 high. An anchor
        // whose top is set to 50 therefore lies 1050 pixels into the content.
        geometry.position.pixels = 1000;
        geometry.position.maxExtent = 5000;
        geometry.anchorTop = *found;
        geometry.viewportHeight = 600;
        return geometry;
    }
    void moveTo(double offset, int durationMs, const QEasingCurve &) override
    {
        offsets.push_back(offset);
        durations.push_back(durationMs);
    }
    bool glideToTop(double topPadding) override
    {
        // The request is noted even when the list is detached; only the returned value tells the
        // caller that no glide took place.
        topPaddings.push_back(topPadding);
        return isAttached;
    }
    void place(const QVariant &anchor, int index, std::function<void()> onArrived) override
    {
        placed.push_back({ anchor.toString(), index });
        // Arrival is reported inside the call, so the callback has run before place returns. An
        // empty function is skipped, as calling it would throw.
        if (onArrived)
            onArrived();
    }
    void cancelPlacement() override { ++cancels; }

    void endGlides()
    {
        // Qt emits objectNameChanged only when the name really changes, so tokens ended by an
        // earlier call stay silent and a further call ends just the new glides. Draining the
        // events then lets the waiting callers go on.
        for (const std::unique_ptr<QObject> &glide : glides)
            glide->setObjectName(QStringLiteral("ended"));
        test::drainEvents();
    }

    bool isAttached = true;
    bool holdGlides = false;
    std::vector<std::unique_ptr<QObject>> glides;
    std::vector<Move> moves;
    /// Anchor tops in the viewport by the anchor's text; an anchor not here cannot be measured.
    QHash<QString, double> anchorTops;
    std::vector<double> offsets;
    std::vector<int> durations;
    std::vector<double> topPaddings;
    std::vector<std::pair<QString, int>> placed;
    int cancels = 0;
};

} // namespace tavoni::test

#pragma once
// The one place the global origin is decided, for every kind of item (clouds, rasters, marker
// files, missions, server boxes, projects): by the order the items were opened, never by which
// is ready first. Each item takes a claim as it is opened and gives its first position when it
// knows it (at once, or when its conversion or load ends). The first claim in opening order
// that gives a usable position decides; a claim that cannot give one yet holds its place, and
// the claims after it wait. A claim withdrawn (its item failed or left) gives its place to the
// next. When every claim has given or gone and one gave a place beyond what any view can show,
// the origin is the world's own (0, 0, 0): such an item is drawn rather than waiting for one
// that may never be opened. Once the origin is decided every claim is placed: what an item keeps relative to the
// origin is made then, in the waiter it handed to whenPlaced().
//
// Owned by the coordinate-system service, whose origin it sets; the claims are owned by their
// items, so that an item that goes withdraws. GUI thread only: waiters that wait run from the
// event loop, after the decision, never inside the call that decided.
#include <QObject>

#include <deque>
#include <functional>
#include <memory>
#include <vector>

class CoordsysInfo;

namespace origin_detail {
struct ClaimState;
struct Line;
} // namespace origin_detail

class OriginClaim {
public:
    // No claim: not open, never placed.
    OriginClaim() = default;
    OriginClaim(OriginClaim&& other) noexcept;
    OriginClaim& operator=(OriginClaim&& other) noexcept;
    OriginClaim(const OriginClaim&) = delete;
    OriginClaim& operator=(const OriginClaim&) = delete;
    // An item that goes withdraws.
    ~OriginClaim();

    // Taken, and neither withdrawn nor left behind by a decider that went.
    bool isOpen() const;
    // The origin is decided for this item: what it keeps may be made relative to it.
    bool isPlaced() const;
    // A position was given (usable or not).
    bool hasGiven() const;
    // The item's first position (absolute). Once only; a position no view could show counts as
    // none: the item is placed by whichever claim decides.
    void give(double x, double y, double z);
    // The item gives no position and needs no placement (it failed, or it goes): the next claim
    // decides. Its waiters are dropped.
    void withdraw();
    // `placed` runs once the origin is decided: at once when it is, else from the event loop
    // after the decision; never once the claim is withdrawn or gone.
    void whenPlaced(std::function<void()> placed);

private:
    friend class OriginDecider;
    std::shared_ptr<origin_detail::ClaimState> m_state;
    std::weak_ptr<origin_detail::Line> m_line;
};

class OriginDecider {
public:
    explicit OriginDecider(CoordsysInfo& coords);
    ~OriginDecider();
    OriginDecider(const OriginDecider&) = delete;
    OriginDecider& operator=(const OriginDecider&) = delete;

    // The next place in opening order; placed at once while the origin is decided.
    OriginClaim open();
    // A claim opened and given at once (a project's stored origin, a raster's corner).
    OriginClaim openAt(double x, double y, double z);
    // The origin was cleared (the project was cleared or replaced): a new opening order
    // starts. Claims taken before no longer decide; those still open are placed once the
    // next claim decides.
    void originCleared();
    // Claims still waiting for the decision, or placed with waiters not run yet: items that
    // are not listed anywhere yet but will be. The origin is not cleared while there are.
    bool busy() const;

private:
    std::shared_ptr<origin_detail::Line> m_line;
};

#include "Tools/OriginDecider.h"

#include "Tools/CoordsysInfo.h"

#include <QMetaObject>

#include <algorithm>
#include <cmath>

namespace origin_detail {

struct ClaimState {
    // Waiting: holds its place, no position yet. Given: its position is offered. Passed: it
    // gave none a view could show, and is placed by whichever claim decides. Placed: the origin
    // is decided. Withdrawn: gone from the line.
    enum class Stage { Waiting, Given, Passed, Placed, Withdrawn };
    Stage stage = Stage::Waiting;
    bool gave = false;
    bool beyondViews = false; // passed with a place of its own that no view can show
    double x = 0, y = 0, z = 0;
    std::vector<std::function<void()>> waiters;
};

struct Line {
    explicit Line(CoordsysInfo& c) : coords(c) {}
    CoordsysInfo& coords;
    // The claims not placed yet, in opening order.
    std::deque<std::shared_ptr<ClaimState>> claims;
    // Placed claims whose waiters are posted and have not run yet.
    int postedRuns = 0;
    QObject context; // the posted runs' receiver: they go with the decider

    void decide();
    void post(const std::shared_ptr<ClaimState>& claim);
};

void Line::decide()
{
    if (!coords.isGOSet()) {
        for (const std::shared_ptr<ClaimState>& claim : claims) {
            if (claim->stage == ClaimState::Stage::Waiting)
                return; // holds its place: the claims after it wait
            if (claim->stage != ClaimState::Stage::Given)
                continue;
            if (coords.SetOrigin(claim->x, claim->y, claim->z))
                break;
            claim->stage = ClaimState::Stage::Passed;
            claim->beyondViews = std::isfinite(claim->x) && std::isfinite(claim->y) && std::isfinite(claim->z);
        }
        // Every claim passed or went. One that lies where no view can show it (a survey a
        // million kilometres across) would wait for an item that may never come: its place is
        // then the world's own origin, as it is drawn with no origin set. Claims that gave no
        // place at all wait for the next one given.
        const bool beyondViews = std::any_of(claims.begin(), claims.end(), [](const auto& claim) {
            return claim->stage == ClaimState::Stage::Passed && claim->beyondViews;
        });
        if (!coords.isGOSet() && !(beyondViews && coords.SetOrigin(0.0, 0.0, 0.0)))
            return;
    }
    std::deque<std::shared_ptr<ClaimState>> placed;
    placed.swap(claims);
    for (const std::shared_ptr<ClaimState>& claim : placed) {
        if (claim->stage == ClaimState::Stage::Withdrawn)
            continue;
        claim->stage = ClaimState::Stage::Placed;
        post(claim);
    }
}

void Line::post(const std::shared_ptr<ClaimState>& claim)
{
    if (claim->waiters.empty())
        return;
    ++postedRuns;
    // Run from the event loop: the decision comes inside another item's own step (its
    // conversion's end, its row leaving), where the waiters' work has no place.
    QMetaObject::invokeMethod(
        &context,
        [this, weak = std::weak_ptr<ClaimState>(claim)] {
            --postedRuns;
            const std::shared_ptr<ClaimState> state = weak.lock();
            if (!state || state->stage != ClaimState::Stage::Placed)
                return;
            std::vector<std::function<void()>> waiters;
            waiters.swap(state->waiters);
            for (const std::function<void()>& run : waiters)
                run();
        },
        Qt::QueuedConnection);
}

} // namespace origin_detail

using origin_detail::ClaimState;

OriginClaim::OriginClaim(OriginClaim&& other) noexcept
    : m_state(std::move(other.m_state))
    , m_line(std::move(other.m_line))
{
}

OriginClaim& OriginClaim::operator=(OriginClaim&& other) noexcept
{
    if (this != &other) {
        withdraw();
        m_state = std::move(other.m_state);
        m_line = std::move(other.m_line);
    }
    return *this;
}

OriginClaim::~OriginClaim()
{
    withdraw();
}

bool OriginClaim::isOpen() const
{
    return m_state && m_state->stage != ClaimState::Stage::Withdrawn && !m_line.expired();
}

bool OriginClaim::isPlaced() const
{
    return isOpen() && m_state->stage == ClaimState::Stage::Placed;
}

bool OriginClaim::hasGiven() const
{
    return m_state && m_state->gave;
}

void OriginClaim::give(double x, double y, double z)
{
    if (!isOpen() || m_state->gave)
        return;
    m_state->gave = true;
    m_state->x = x;
    m_state->y = y;
    m_state->z = z;
    if (m_state->stage != ClaimState::Stage::Waiting)
        return; // placed already: the origin was decided before it knew
    m_state->stage = ClaimState::Stage::Given;
    if (const std::shared_ptr<origin_detail::Line> line = m_line.lock())
        line->decide();
}

void OriginClaim::withdraw()
{
    if (!m_state)
        return;
    const std::shared_ptr<ClaimState> state = std::move(m_state);
    const bool undecided = state->stage != ClaimState::Stage::Placed && state->stage != ClaimState::Stage::Withdrawn;
    state->stage = ClaimState::Stage::Withdrawn;
    state->waiters.clear();
    const std::shared_ptr<origin_detail::Line> line = m_line.lock();
    m_line.reset();
    if (!line || !undecided)
        return;
    std::erase(line->claims, state);
    line->decide();
}

void OriginClaim::whenPlaced(std::function<void()> placed)
{
    if (!isOpen() || !placed)
        return;
    if (m_state->stage == ClaimState::Stage::Placed) {
        placed();
        return;
    }
    m_state->waiters.push_back(std::move(placed));
}

OriginDecider::OriginDecider(CoordsysInfo& coords) : m_line(std::make_shared<origin_detail::Line>(coords)) {}

OriginDecider::~OriginDecider() = default;

OriginClaim OriginDecider::open()
{
    OriginClaim claim;
    claim.m_state = std::make_shared<ClaimState>();
    claim.m_line = m_line;
    m_line->claims.push_back(claim.m_state);
    // Decided already: placed at once, with any claim left over from an origin set by hand.
    if (m_line->coords.isGOSet())
        m_line->decide();
    return claim;
}

OriginClaim OriginDecider::openAt(double x, double y, double z)
{
    OriginClaim claim = open();
    claim.give(x, y, z);
    return claim;
}

void OriginDecider::originCleared()
{
    // A new opening order starts: a claim taken before no longer decides (what it was opened
    // with is gone, or goes); one still open is placed by whichever claim decides next.
    for (const std::shared_ptr<ClaimState>& claim : m_line->claims)
        if (claim->stage == ClaimState::Stage::Waiting || claim->stage == ClaimState::Stage::Given)
            claim->stage = ClaimState::Stage::Passed;
    m_line->decide();
}

bool OriginDecider::busy() const
{
    return !m_line->claims.empty() || m_line->postedRuns > 0;
}

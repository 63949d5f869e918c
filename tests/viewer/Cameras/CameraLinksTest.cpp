/*
 * These tests cover how a camera's state is edited, saved, shared and assigned. Edits form a stack
 * whose top is the current view, while a saved state is kept apart and used up by one restore. A
 * link is recorded at both ends, as the follower's leader and in the leader's list of followers,
 * and view changes run down it from leader to follower. Linking, unlinking, transfer and
 * destruction have to update both ends, or a later move would reach a wrong or destroyed camera.
 * Assignment copies the view and state but leaves the links alone.
 */
#include "CameraTestSupport.h"

#include <gmock/gmock.h>

#include <functional>
#include <memory>
#include <string>

namespace {

// Compares exactly, without a tolerance, because a follower or a restored camera should hold the
// same numbers and not recomputed ones. Only the pose is covered; field of view, frustum and
// projection need their own checks.
bool samePose(const Camera& a, const Camera& b)
{
    for (int i = 0; i < 16; ++i)
        if (a.getCameraToGlobal().m_Matrix[i] != b.getCameraToGlobal().m_Matrix[i])
            return false;
    return true;
}

// Checks both ends of the link, since either could be left stale alone. The cast is needed only
// because the list holds non-const pointers.
void expectFollows(const Camera& follower, const Camera& leader)
{
    EXPECT_EQ(follower.getLeader(), &leader);
    EXPECT_TRUE(leader.getFollowers().contains(const_cast<Camera*>(&follower)));
}

// --- edit stack ---

TEST(CameraEdits, CommitAfterReeditKeepsTheStateBeforeThePreview)
{
    Camera c;
    const CMatrix3d start = c.getCameraToGlobal();
    c.edit();
    c.rotateByDelta(CVector3d(0.1, 0.1, 0), CVector3d(0, 0, -10));
    // Throws the rotated preview away and starts a new one from the state below it, so the depth
    // stays at 2. The commit then brings it to 1 with the untouched start pose.
    c.reedit();
    c.commit();
    EXPECT_EQ(c.getEditDepth(), 1);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(c.getCameraToGlobal().m_Matrix[i], start.m_Matrix[i]);
}

TEST(CameraEdits, DragPreviewsAlwaysStartFromThePressState)
{
    Camera c;
    c.edit(); // press
    for (double x : {10.0, 20.0, 30.0}) {
        c.reedit(); // move
        c.moveTo(CVector3d(x, 0, 0));
        EXPECT_EQ(c.getEditDepth(), 2);
    }
    c.reedit(); // release
    // getOrigin is back at (0, 0, 0) after the reedit, so the result is (0, 5, 0). Had the last
    // preview survived, it would be (30, 5, 0).
    c.moveTo(c.getOrigin() + CVector3d(0, 5, 0));
    c.commit();
    EXPECT_EQ(c.getEditDepth(), 1);
    EXPECT_EQ(c.getOrigin(), CVector3d(0, 5, 0));
}

// The depth runs 1, 2, 3 through the edits, then 2 after the commit and 1 after the revert. The
// last set can't be removed, so the further revert and commit do nothing.
TEST(CameraEdits, StackDepthAndSingleSetNoOps)
{
    Camera c;
    c.edit();
    c.edit();
    c.commit();
    EXPECT_EQ(c.getEditDepth(), 2);
    c.revert();
    EXPECT_EQ(c.getEditDepth(), 1);
    c.revert();
    c.commit();
    EXPECT_EQ(c.getEditDepth(), 1);
}

TEST(CameraEdits, RevertRecomputesTheNamesOfTheRestoredState)
{
    Camera c;
    c.edit();
    c.rotateByDelta(CVector3d(0.1, 0.1, 0), CVector3d(0, 0, -10));
    EXPECT_EQ(c.getCalculatedDirectionName(), "Free");
    // The name has to be worked out again from the restored pose, or a view from the top would
    // still be called "Free".
    c.revert();
    EXPECT_EQ(c.getCalculatedDirectionName(), "Top");
}

// --- saved state ---

TEST(CameraSavedState, RestoreGivesBackPoseFieldOfViewFrustumAndProjectionOnce)
{
    Camera c;
    c.moveTo(CVector3d(1, 2, 3));
    c.zoom(0.25);
    c.save();
    // A reference copy of the state as saved, taken before the camera is changed.
    const Camera saved(c);
    c.setCamera(CVector3d(50, 0, 0), CVector3d(1, 0, 0), CVector3d(0, 0, 1), 40);
    // Lets the view catch up with the camera, which clears its matrix flag. The change query after
    // the restore can then only see a flag that the restore itself raised.
    c.applyChanges(SDoubleBBox{0, 0, 0, 1, 1, 1}, 10, 10);
    ASSERT_FALSE(samePose(c, saved));

    c.restore();
    EXPECT_TRUE(samePose(c, saved));
    // The inverse matrix must come back as well. The eye is at (1, 2, 3) looking down, so (1, 2,
    // 0) lies 3 units in front of it, at z = -3 in camera space.
    EXPECT_VEC_NEAR(c.getGlobalToCamera() * CVector3d(1, 2, 0), CVector3d(0, 0, -3), 1e-12);
    EXPECT_EQ(c.getProjection(), CAMERA_PROJECTION_ORTHO);
    EXPECT_EQ(c.getFrustum(), saved.getFrustum());
    EXPECT_EQ(c.getVerticalFieldOfView(), saved.getVerticalFieldOfView());
    EXPECT_EQ(c.getCalculatedDirectionName(), "Top");
    EXPECT_FALSE(c.hasSavedState());
    // The first query may report merely because values differ from those last seen. That the
    // second one still says yes shows that the matrix flag is set.
    c.hasChanged();
    EXPECT_TRUE(c.hasChanged());

    c.moveTo(CVector3d(9, 9, 9));
    c.restore(); // nothing saved any more
    EXPECT_EQ(c.getOrigin(), CVector3d(9, 9, 9));
}

// The follower was moved to (5, 0, 0) along with its leader and stays there when the leader alone
// goes back, so linked cameras can differ after a restore.
TEST(CameraSavedState, RestoreDoesNotReachFollowers)
{
    Camera leader, follower;
    leader.save();
    follower.linkTo(leader);
    leader.moveTo(CVector3d(5, 0, 0));
    leader.restore();
    EXPECT_EQ(leader.getOrigin(), CVector3d(0, 0, 0));
    EXPECT_EQ(follower.getOrigin(), CVector3d(5, 0, 0));
}

// --- links ---

TEST(CameraLinks, LinkingTakesTheLeadersViewAndUnlocksTheFollower)
{
    Camera leader;
    leader.setCamera(CVector3d(1, 2, 3), CVector3d(0, 1, 0), CVector3d(0, 0, 1), 50);
    leader.lockRotation(true);
    Camera follower;
    // The follower's own locks are lifted by linking, and the leader's rotation lock is neither
    // copied nor cleared.
    follower.lockRotation(true);
    follower.lockZoom(true);
    follower.linkTo(leader);
    expectFollows(follower, leader);
    EXPECT_TRUE(samePose(follower, leader));
    EXPECT_EQ(follower.getProjection(), CAMERA_PROJECTION_PERSPECTIVE);
    EXPECT_EQ(follower.getFrustum(), leader.getFrustum());
    EXPECT_EQ(follower.getCalculatedDirectionName(), "Front");
    EXPECT_FALSE(follower.getRotationLocked());
    EXPECT_FALSE(follower.getZoomLocked());
    EXPECT_TRUE(leader.getRotationLocked());
}

TEST(CameraLinks, ChangesFlowDownAChainButNeverUp)
{
    Camera a, b, c;
    b.linkTo(a);
    c.linkTo(b);
    a.moveTo(CVector3d(10, 0, 0));
    EXPECT_EQ(b.getOrigin(), CVector3d(10, 0, 0));
    EXPECT_EQ(c.getOrigin(), CVector3d(10, 0, 0));
    // A follower may still be moved by itself. It then departs from its leader's view, and nothing
    // travels back up.
    c.moveTo(CVector3d(0, 0, 7));
    EXPECT_EQ(a.getOrigin(), CVector3d(10, 0, 0));
    EXPECT_EQ(b.getOrigin(), CVector3d(10, 0, 0));
}

// Each change visits the cameras of the ring and must stop on getting back to one already reached,
// otherwise it would go round without end. Starting from c, the zoom reaches a and then b. A
// camera linked to itself is the shortest such ring.
TEST(CameraLinks, ACycleOfLinksEnds)
{
    Camera a, b, c;
    b.linkTo(a);
    c.linkTo(b);
    a.linkTo(c); // a follows c follows b follows a
    a.moveTo(CVector3d(3, 0, 0));
    EXPECT_EQ(b.getOrigin(), CVector3d(3, 0, 0));
    EXPECT_EQ(c.getOrigin(), CVector3d(3, 0, 0));
    c.zoom(0.5);
    EXPECT_EQ(a.getFrustum(), c.getFrustum());
    EXPECT_EQ(b.getFrustum(), c.getFrustum());

    Camera self;
    self.linkTo(self);
    self.moveTo(CVector3d(1, 1, 1));
    EXPECT_EQ(self.getOrigin(), CVector3d(1, 1, 1));
}

// If the follower stayed in the first leader's list, moves of that camera would still overwrite
// its view although it now follows the second.
TEST(CameraLinks, RelinkingLeavesTheFormerLeader)
{
    Camera first, second, follower;
    follower.linkTo(first);
    follower.linkTo(second);
    EXPECT_TRUE(first.getFollowers().isEmpty());
    expectFollows(follower, second);
    follower.unlink();
    EXPECT_FALSE(follower.isLinked());
    EXPECT_TRUE(second.getFollowers().isEmpty());
    follower.unlink(); // harmless
}

struct Operation {
    const char* name;
    std::function<void(Camera&)> apply;
    // Whether the follower is expected to change when the operation is applied to its leader.
    bool propagates;
};

class CameraPropagation : public ::testing::TestWithParam<Operation> {};

// The leader is given a saved state, a pending edit and a perspective view, so that restore,
// revert, commit and a projection change all have something to act on. The follower is linked last
// and starts from the edited pose at y = -90.
TEST_P(CameraPropagation, OperationReachesTheFollowerOrNot)
{
    Camera leader;
    leader.setCamera(CVector3d(0, -100, 50), CVector3d(0, 1, -0.5), CVector3d(0, 0, 1), 60);
    leader.save();
    leader.edit();
    leader.moveTo(CVector3d(0, -90, 50)); // a pending edit, which revert or commit resolves
    Camera follower;
    follower.linkTo(leader); // follower now shows the edited state
    // Taken after linking, because linking itself changes the follower's view.
    const Camera before(follower);

    GetParam().apply(leader);
    // The direction name and edit depth are included so that a setDirection or commit leaking to
    // the follower is noticed even though the pose stays the same.
    const bool followerChanged = !samePose(follower, before) || follower.getFrustum() != before.getFrustum()
        || follower.getProjection() != before.getProjection()
        || follower.getGivenDirectionName() != before.getGivenDirectionName()
        || follower.getEditDepth() != before.getEditDepth();
    const bool leaderMatches = samePose(follower, leader) && follower.getFrustum() == leader.getFrustum()
        && follower.getProjection() == leader.getProjection();
    EXPECT_EQ(followerChanged, GetParam().propagates);
    // Leader and follower are compared only for operations that propagate. After a revert, for
    // example, the leader is back at y = -100 while the follower rightly stays at -90.
    if (GetParam().propagates) {
        EXPECT_TRUE(leaderMatches);
    }
}

// The arguments of a propagating entry must lead to a view other than the prepared one, or the
// follower would seem unchanged and the test would fail. SetProjection therefore picks
// orthographic, as the leader starts in perspective.
const Operation kOperations[] = {
    {"SetCamera", [](Camera& c) { c.setCamera(CVector3d(1, 1, 1), CVector3d(0, 0, -1), CVector3d(0, 1, 0)); }, true},
    {"SetCameraWithFov", [](Camera& c) { c.setCamera(CVector3d(1, 1, 1), CVector3d(0, 0, -1), CVector3d(0, 1, 0), 30); }, true},
    {"SetProjection", [](Camera& c) { c.setProjection(CAMERA_PROJECTION_ORTHO); }, true},
    {"MoveTo", [](Camera& c) { c.moveTo(CVector3d(4, 5, 6)); }, true},
    {"MoveOver", [](Camera& c) { c.moveOver(CVector3d(4, 5, 6), 10); }, true},
    {"RotateByDelta", [](Camera& c) { c.rotateByDelta(CVector3d(0.1, 0, 0), CVector3d(0, 0, 0)); }, true},
    {"TranslateByVector", [](Camera& c) { ConstantDepth d(50); c.translateByVector(0, 0, 5, 5, 100, 100, d); }, true},
    {"Zoom", [](Camera& c) { c.zoom(0.5); }, true},
    {"ZoomToPoint", [](Camera& c) { c.zoomToPoint(0.5, CVector3d(0, 0, 0)); }, true},
    {"ZoomBoundingBox", [](Camera& c) { c.zoomBoundingBox(SDoubleBBox{0, 0, 0, 10, 10, 10}, 100, 100); }, true},
    {"ZoomBoundingBoxKeepFov", [](Camera& c) { c.zoomBoundingBoxKeepFov(SDoubleBBox{0, 0, 0, 10, 10, 10}); }, true},
    {"ZoomRect", [](Camera& c) { c.zoomRectInCameraSpace(SDoubleRect{0, 0, 10, 5}, 100, 100); }, true},
    {"ZoomToScale", [](Camera& c) { c.zoomToScale(0.5, 100, 100); }, true},
    {"SetDirection", [](Camera& c) { c.setDirection(CAMERA_DIRECTION_BACK); }, false},
    {"ApplyChanges", [](Camera& c) { c.applyChanges(SDoubleBBox{0, 0, 0, 10, 10, 10}, 100, 100); }, false},
    {"Revert", [](Camera& c) { c.revert(); }, false},
    {"Commit", [](Camera& c) { c.commit(); }, false},
    {"Restore", [](Camera& c) { c.restore(); }, false},
    {"LockRotation", [](Camera& c) { c.lockRotation(true); }, false},
};
// GoogleTest puts these names into the test names, so they must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(All, CameraPropagation, ::testing::ValuesIn(kOperations),
                         [](const auto& i) { return std::string(i.param.name); });

// Neither linking nor a later move may carry these over: the follower keeps the initial separation
// of 2.5 against the leader's 5, and its saved state stays its own.
TEST(CameraLinks, FollowerKeepsItsOwnStereoSettingsAndSavedState)
{
    Camera leader;
    leader.modifyStereoSeparation(5);
    Camera follower;
    follower.save();
    follower.linkTo(leader);
    leader.moveTo(CVector3d(1, 0, 0));
    EXPECT_EQ(follower.getStereoSeparation(), 2.5);
    EXPECT_TRUE(follower.hasSavedState());
    EXPECT_FALSE(leader.hasSavedState());
}

TEST(CameraLinks, DestroyedLeaderLetsItsFollowersGo)
{
    Camera follower, grandFollower;
    {
        Camera leader;
        follower.linkTo(leader);
        grandFollower.linkTo(follower);
    }
    EXPECT_FALSE(follower.isLinked());
    EXPECT_EQ(follower.getLeader(), nullptr);
    // Only the link to the destroyed camera is cut; the one further down the chain stays.
    expectFollows(grandFollower, follower);
    follower.moveTo(CVector3d(1, 0, 0)); // would reach into the destroyed leader before
    // This closes a ring of two, which must also come apart properly when both cameras are
    // destroyed at the end of the test.
    follower.linkTo(grandFollower);      // and so would relinking
    expectFollows(follower, grandFollower);
}

TEST(CameraLinks, DestroyedFollowerLeavesItsLeader)
{
    Camera leader;
    {
        Camera follower;
        follower.linkTo(leader);
        ASSERT_EQ(leader.getFollowers().size(), 1);
    }
    EXPECT_TRUE(leader.getFollowers().isEmpty());
    // A stale entry in the list would make this move write into the destroyed follower.
    leader.moveTo(CVector3d(1, 0, 0));
}

TEST(CameraLinks, TransferMovesTheOtherCamerasPlaceInTheLinks)
{
    Camera leader, follower1, follower2;
    // Held by pointer so that it can be destroyed in the middle of the test, while the cameras it
    // was linked to live on.
    auto old = std::make_unique<Camera>();
    old->linkTo(leader);
    follower1.linkTo(*old);
    follower2.linkTo(*old);
    leader.moveTo(CVector3d(8, 0, 0));

    Camera replacement;
    // A pose unlike the leader's (8, 0, 0), so that taking over the leader's view during the
    // transfer can be seen.
    replacement.moveTo(CVector3d(0, 0, 3));
    replacement.transferLinksFromCamera(*old);
    EXPECT_FALSE(old->isLinked());
    EXPECT_TRUE(old->getFollowers().isEmpty());
    expectFollows(replacement, leader);
    expectFollows(follower1, replacement);
    expectFollows(follower2, replacement);
    EXPECT_FALSE(leader.getFollowers().contains(old.get()));
    EXPECT_EQ(replacement.getOrigin(), CVector3d(8, 0, 0)); // took the leader's view

    old.reset(); // dropping the old camera touches nobody
    // The move has to pass through the replacement to reach follower1, which shows that the chain
    // works without the old camera.
    leader.moveTo(CVector3d(9, 0, 0));
    EXPECT_EQ(follower1.getOrigin(), CVector3d(9, 0, 0));
    // The receiver's earlier links are dropped in a transfer, so passing the camera itself must
    // not cost it its own.
    replacement.transferLinksFromCamera(replacement); // harmless
    expectFollows(replacement, leader);
}

TEST(CameraLinks, TransferDropsTheReceiversEarlierLinks)
{
    Camera formerLeader, formerFollower, other, replacement;
    replacement.linkTo(formerLeader);
    formerFollower.linkTo(replacement);
    // The other camera has no links, so the receiver ends with none: its former leader and former
    // follower are both released.
    replacement.transferLinksFromCamera(other);
    EXPECT_FALSE(replacement.isLinked());
    EXPECT_TRUE(formerLeader.getFollowers().isEmpty());
    EXPECT_FALSE(formerFollower.isLinked());
}

TEST(CameraAssignment, CopiesTheViewAndStateButKeepsItsOwnLinks)
{
    Camera otherLeader, otherFollower, source;
    source.linkTo(otherLeader);
    otherFollower.linkTo(source);
    // Done after linking, so the source shows a view different from its own leader's and the
    // target must match the source itself.
    source.setCamera(CVector3d(5, 5, 5), CVector3d(1, 0, 0), CVector3d(0, 0, 1), 45);
    source.modifyStereoSeparation(4);
    source.save();

    Camera myLeader, myFollower, target;
    target.linkTo(myLeader);
    myFollower.linkTo(target);
    target = source;

    EXPECT_TRUE(samePose(target, source));
    EXPECT_EQ(target.getProjection(), CAMERA_PROJECTION_PERSPECTIVE);
    EXPECT_EQ(target.getStereoSeparation(), 4);
    EXPECT_TRUE(target.hasSavedState());
    // Links stay where they were, on both sides.
    expectFollows(target, myLeader);
    expectFollows(myFollower, target);
    expectFollows(source, otherLeader);
    expectFollows(otherFollower, source);
    // One entry each: the target was not added beside the source, and the target's follower was
    // not added to the source.
    EXPECT_EQ(otherLeader.getFollowers().size(), 1);
    EXPECT_EQ(source.getFollowers().size(), 1);
    // The follower shows what its leader now shows.
    EXPECT_TRUE(samePose(myFollower, target));
    EXPECT_EQ(myFollower.getProjection(), CAMERA_PROJECTION_PERSPECTIVE);
}

TEST(CameraAssignment, SharesTheSavedState)
{
    Camera source;
    source.moveTo(CVector3d(1, 0, 0));
    source.save();
    Camera target;
    target = source;
    target.moveTo(CVector3d(7, 0, 0));
    // The target never saved anything itself; the state at (1, 0, 0) came with the assignment.
    target.restore();
    EXPECT_EQ(target.getOrigin(), CVector3d(1, 0, 0));
    const Camera& alias = target;
    target = alias; // self-assignment changes nothing
    EXPECT_EQ(target.getOrigin(), CVector3d(1, 0, 0));
}

} // namespace

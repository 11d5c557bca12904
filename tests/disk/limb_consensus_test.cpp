#include "disk/limb_consensus.h"

#include <gtest/gtest.h>

#include <vector>

namespace pyrelume {
namespace {

// A 400 x 300 close-up of the top of a disk of radius 900 centred below it: the arc crosses the
// frame's middle.
constexpr int kWidth = 400;
constexpr int kHeight = 300;
constexpr CircleFit kLimb{200, 1050, 900};

TEST(LimbConsensus, MeasuresHowFarLimbsLieApartWithinTheFrame) {
    EXPECT_NEAR(*limbDisagreement(kLimb, kLimb, kWidth, kHeight), 0, 1e-9);
    // A limb 2 px larger lies 2 px off everywhere.
    EXPECT_NEAR(*limbDisagreement(kLimb, {200, 1050, 902}, kWidth, kHeight), 2, 1e-6);
    // A centre moved sideways moves the limb most at the frame's edges, not where it is out of
    // sight.
    const double sideways = *limbDisagreement(kLimb, {203, 1050, 900}, kWidth, kHeight);
    EXPECT_GT(sideways, 0.5);
    EXPECT_LT(sideways, 3 * 200.0 / 900 + 0.1);
    // A limb that does not cross the frame cannot be compared.
    EXPECT_FALSE(limbDisagreement({200, 3000, 900}, kLimb, kWidth, kHeight));
}

// Fits of one short arc scatter along the arc's normal, radius and centre together; a few go
// astray. The sequence's limb is where most agree, whatever the strays.
TEST(LimbConsensus, AgreesWhereMostFitsLieWhateverAFewStrays) {
    std::vector<CircleFit> fits;
    for (const double error : {-0.4, -0.2, 0.0, 0.1, 0.3, 0.4}) {
        // A radius too large with a centre as much lower leaves the top of the arc in place.
        fits.push_back({kLimb.centerX, kLimb.centerY + 10 * error, kLimb.radius + 10 * error});
    }
    fits.push_back({kLimb.centerX + 40, kLimb.centerY, kLimb.radius});  // a prominence's edge
    fits.push_back({kLimb.centerX, kLimb.centerY - 30, kLimb.radius});  // a cloud's
    const std::optional<CircleFit> limb = consensusLimb(fits, kWidth, kHeight);
    ASSERT_TRUE(limb);
    EXPECT_LT(*limbDisagreement(*limb, kLimb, kWidth, kHeight), 0.3);

    EXPECT_FALSE(consensusLimb({}, kWidth, kHeight));
    EXPECT_FALSE(consensusLimb({{200, 3000, 900}}, kWidth, kHeight));
}

}  // namespace
}  // namespace pyrelume

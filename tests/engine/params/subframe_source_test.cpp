/*
 * Tests the pieces that evaluate parameters between two whole frames. SubframeSource answers reads
 * for a fraction between frame sources a and b by asking one or both of them. splitFrameTime
 * splits a time into a whole frame and a fraction. keySegment finds the keyframe stretch around a
 * time and its eased position. Frames gives two RecordingSources whose values differ for every
 * parameter used.
 */
#include <gtest/gtest.h>

#include "engine/params/recording_source.hpp"
#include "ql3d/params/key_segment.hpp"
#include "ql3d/params/source.hpp"
#include "ql3d/params/table.hpp"

using namespace ql3d::params;

namespace {

// a stands for the earlier frame (fraction 0) and b for the later one (fraction 1).
struct Frames {
    qltest::RecordingSource a, b;
    Frames() {
        a.numbers = {{"cameraMode", 0}, {"camZoom", 1.0}, {"flightHeight", 100}, {"sunMonth", 3}};
        b.numbers = {{"cameraMode", 2}, {"camZoom", 3.0}, {"flightHeight", 900}, {"sunMonth", 4}};
        a.colours["routeColour"] = {0.0f, 0.0f, 0.0f, 0.0f};
        b.colours["routeColour"] = {1.0f, 0.5f, 0.25f, 1.0f};
    }
};

}  // namespace

// Blended values move linearly: camZoom at 0.25 gives 1 + 0.25·(3 − 1) = 1.5. Switched values take
// a below 0.5 and b from 0.5 on, as cameraMode at 0.49 and 0.5 shows.
TEST(SubframeSource, BlendsAnimatedDoublesAndSwitchesTheRest) {
    struct Case {
        double frac;
        const char* name;
        double expected;
    };
    const Case cases[] = {
        {0.5, "cameraMode", 2},
        {0.49, "cameraMode", 0},
        {0.5, "camZoom", 2.0},
        {0.25, "camZoom", 1.5},
        {0.25, "sunMonth", 3},
        {0.75, "sunMonth", 4},
        // A Double that does not animate switches like a mode.
        {0.25, "flightHeight", 100},
        {0.5, "flightHeight", 900},
    };
    for (const Case& c : cases) {
        Frames f;
        SubframeSource sub(&f.a, &f.b, c.frac);
        EXPECT_DOUBLE_EQ(sub.number(*find(c.name)), c.expected) << c.name << " @ " << c.frac;
    }
}

// The recorded names show which source was consulted. At fraction 0 even the blended camZoom and
// routeColour ask only a. A switched read at 0.7 asks only b.
TEST(SubframeSource, AsksOnlyTheChosenSource) {
    Frames f;
    SubframeSource atFrame(&f.a, &f.b, 0.0);
    atFrame.number(*find("camZoom"));
    atFrame.colour(*find("routeColour"));
    EXPECT_EQ(f.a.asked.size(), 2u);
    EXPECT_TRUE(f.b.asked.empty());

    SubframeSource late(&f.a, &f.b, 0.7);
    late.number(*find("cameraMode"));
    EXPECT_EQ(f.a.asked.size(), 2u);
    EXPECT_EQ(f.b.asked.size(), 1u);
}

// Each channel is a + frac·(b − a), so green is 0 + 0.5·(0.5 − 0) = 0.25.
TEST(SubframeSource, BlendsColoursChannelByChannel) {
    Frames f;
    SubframeSource sub(&f.a, &f.b, 0.5);
    const ql3d::Colour c = sub.colour(*find("routeColour"));
    EXPECT_FLOAT_EQ(c.r, 0.5f);
    EXPECT_FLOAT_EQ(c.g, 0.25f);
    EXPECT_FLOAT_EQ(c.b, 0.125f);
    EXPECT_FLOAT_EQ(c.a, 0.5f);
}

// Times within about 5e-7 of a whole frame snap to it with fraction 0. Otherwise the frame is the
// floor, so -0.5 gives frame -1 and fraction 0.5.
TEST(SplitFrameTime, SnapsNearWholeFrames) {
    struct Case {
        double t, frame, frac;
    };
    for (const Case& c : {Case{10.9999995, 11, 0}, Case{-0.5, -1, 0.5}, Case{3.0000005, 3, 0},
                          Case{2.25, 2, 0.25}, Case{0, 0, 0}}) {
        const auto [frame, frac] = splitFrameTime(c.t);
        EXPECT_EQ(frame, c.frame) << c.t;
        EXPECT_DOUBLE_EQ(frac, c.frac) << c.t;
    }
}

// These calls find no stretch: a time equal to the last key, a time before the first key, a single
// key, and keys that never advance.
TEST(KeySegment, FindsTheStretchAroundTheTime) {
    KeySegment seg;
    EXPECT_FALSE(keySegment({0.0, 10.0}, 10.0, 0, seg));
    EXPECT_FALSE(keySegment({0.0, 10.0}, -1.0, 0, seg));
    EXPECT_FALSE(keySegment({5.0}, 5.0, 0, seg));
    EXPECT_FALSE(keySegment({2.0, 2.0, 2.0}, 1.0, 0, seg));

    ASSERT_TRUE(keySegment({0.0, 10.0}, 0.0, 0, seg));
    EXPECT_EQ(seg.t0, 0.0);
    EXPECT_EQ(seg.t1, 10.0);
    EXPECT_EQ(seg.eased, 0.0);

    // The local position is (15 − 10) / 10 = 0.5, and quad easing squares it to 0.25.
    ASSERT_TRUE(keySegment({0.0, 10.0, 20.0}, 15.0, 5, seg));  // ease in quad
    EXPECT_EQ(seg.t0, 10.0);
    EXPECT_EQ(seg.t1, 20.0);
    EXPECT_DOUBLE_EQ(seg.eased, 0.25);

    // Easing numbers outside the table clamp to its ends.
    ASSERT_TRUE(keySegment({0.0, 10.0}, 5.0, -3, seg));
    // -3 clamps to the first easing, which leaves 5 of 10 at the linear 0.5.
    EXPECT_DOUBLE_EQ(seg.eased, 0.5);
}

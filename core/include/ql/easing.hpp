#pragma once

namespace ql {

// The easing curves by number; the number is what parameters store, so the values are fixed.
// Numbers outside 0..31 are accepted everywhere and behave like Linear.
enum class Easing : int {
    Linear = 0,
    Ease = 1,
    EaseInSine = 2,
    EaseOutSine = 3,
    EaseInOutSine = 4,
    EaseInQuad = 5,
    EaseOutQuad = 6,
    EaseInOutQuad = 7,
    EaseInCubic = 8,
    EaseOutCubic = 9,
    EaseInOutCubic = 10,
    EaseInQuart = 11,
    EaseOutQuart = 12,
    EaseInOutQuart = 13,
    EaseInQuint = 14,
    EaseOutQuint = 15,
    EaseInOutQuint = 16,
    EaseInExpo = 17,
    EaseOutExpo = 18,
    EaseInOutExpo = 19,
    EaseInCirc = 20,
    EaseOutCirc = 21,
    EaseInOutCirc = 22,
    EaseInBack = 23,
    EaseOutBack = 24,
    EaseInOutBack = 25,
    EaseInBounce = 26,
    EaseOutBounce = 27,
    EaseInOutBounce = 28,
    EaseInElastic = 29,
    EaseOutElastic = 30,
    EaseInOutElastic = 31,
};

// Maps an animation fraction to the eased fraction. t is clamped to [0, 1] first (NaN becomes 0).
double applyEasing(Easing easing, double t);

// The display name shown in choice lists; "Linear" for 0 and for numbers outside 1..31.
const char* easingName(Easing easing);

// A general cubic-Bezier easing with control points (x1, y1) and (x2, y2). Returns the clamped t
// unchanged when the control points are not finite or x1, x2 lie outside [0, 1].
double applyCubicBezier(double t, double x1, double y1, double x2, double y2);

}  // namespace ql

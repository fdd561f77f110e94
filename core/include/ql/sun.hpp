#pragma once

#include "ql/point.hpp"

namespace ql {

// The place where the sun stands at the zenith at a Gregorian date and a fractional hour in UTC:
// longitude in [-180, 180) and latitude (the sun's declination), both in degrees. Accurate to
// about a hundredth of a degree in this era; that is all the shading and the sun direction need.
Point subsolarPoint(int year, int month, int day, double hour);

}  // namespace ql

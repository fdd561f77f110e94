#pragma once

namespace ql3d {

// The package's east-north frame in metres around its centre:
//   x = (lon - lon0) * metresPerDegreeLon   (east)
//   y = (lat - lat0) * metresPerDegreeLat   (north)
struct LocalFrame {
    double lon0 = 0.0;
    double lat0 = 0.0;
    double metresPerDegreeLon = 111319.49;
    double metresPerDegreeLat = 111319.49;
};

}  // namespace ql3d

#include "ql3d/clip_convex.hpp"

namespace ql3d {

void clipConvex(const std::vector<P2>& polygon, double a, double b, double c,
                std::vector<P2>& out) {
    out.clear();
    if (polygon.empty()) return;
    P2 prev = polygon.back();
    double dPrev = c + (a * prev.x + b * prev.y);
    for (const P2& cur : polygon) {
        const double d = c + (a * cur.x + b * cur.y);
        // An edge that only touches the line at one end does not cross it: its end on the line
        // is output once, as itself.
        if ((dPrev >= 0.0) != (d >= 0.0) && dPrev != 0.0 && d != 0.0) {
            const double t = dPrev / (dPrev - d);
            out.push_back({(cur.x - prev.x) * t + prev.x, (cur.y - prev.y) * t + prev.y});
        }
        if (d >= 0.0) out.push_back(cur);
        prev = cur;
        dPrev = d;
    }
}

}  // namespace ql3d

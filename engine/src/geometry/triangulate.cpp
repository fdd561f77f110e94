#include "ql3d/triangulate.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "ql3d/ring.hpp"

namespace ql3d {

namespace {

// One vertex of the working ring; links are indices into the node array so that the array may
// grow while links stay valid.
struct Node {
    std::uint32_t point;
    std::int32_t prev;
    std::int32_t next;
};

struct Hole {
    std::uint32_t first;  // index of its first point in the output point list
    std::uint32_t count;
    std::uint32_t rightmost;  // position of its rightmost point within the hole
    double x;                 // x of that point
};

constexpr double kMinArea = 1e-12;

P2 operator-(P2 a, P2 b) {
    return {a.x - b.x, a.y - b.y};
}
double cross(P2 u, P2 v) {
    return u.x * v.y - u.y * v.x;
}
bool lexLess(const P2& a, const P2& b) {
    return a.x < b.x || (a.x == b.x && a.y < b.y);
}

class Clipper {
  public:
    Clipper(std::vector<P2>& points, std::vector<std::uint32_t>& indices)
        : points_(&points), indices_(&indices) {}

    void startRing(std::uint32_t n);
    void joinHoles(const std::vector<Hole>& holes, std::uint32_t outerCount);
    void clipEars();

  private:
    const P2& at(std::int32_t n) const { return (*points_)[nodes_[std::size_t(n)].point]; }
    std::int32_t prev(std::int32_t n) const { return nodes_[std::size_t(n)].prev; }
    std::int32_t next(std::int32_t n) const { return nodes_[std::size_t(n)].next; }
    std::int32_t append(std::uint32_t point) {
        nodes_.push_back({point, -1, -1});
        return std::int32_t(nodes_.size() - 1);
    }
    void link(std::int32_t a, std::int32_t b) {
        nodes_[std::size_t(a)].next = b;
        nodes_[std::size_t(b)].prev = a;
    }
    void unlink(std::int32_t n) { link(prev(n), next(n)); }

    void emit(std::int32_t a, std::int32_t b, std::int32_t c) {
        indices_->push_back(nodes_[std::size_t(a)].point);
        indices_->push_back(nodes_[std::size_t(b)].point);
        indices_->push_back(nodes_[std::size_t(c)].point);
    }

    bool strictlyConvex(std::int32_t n) const {
        const P2& a = at(prev(n));
        return cross(at(n) - a, at(next(n)) - a) > 0.0;
    }

    std::int32_t addHoleRing(const Hole& hole);
    bool locallyInside(std::int32_t q, P2 m) const;
    bool joinAtTouch(const Hole& hole);
    bool bridge(const Hole& hole);
    bool isEar(std::int32_t a, std::int32_t b, std::int32_t c) const;
    std::int32_t countRing() const;

    std::vector<P2>* points_;
    std::vector<std::uint32_t>* indices_;
    std::vector<Node> nodes_;
};

// The outer ring, points 0 .. n-1, closed into the working ring that node 0 belongs to.
void Clipper::startRing(std::uint32_t n) {
    nodes_.reserve(n);
    for (std::uint32_t i = 0; i < n; ++i) {
        nodes_.push_back({i, std::int32_t((i + n - 1) % n), std::int32_t((i + 1) % n)});
    }
}

// One node per hole point, linked into a closed ring of its own in the hole's order.
std::int32_t Clipper::addHoleRing(const Hole& hole) {
    const auto firstNode = std::int32_t(nodes_.size());
    for (std::uint32_t k = 0; k < hole.count; ++k) {
        const std::int32_t n = append(hole.first + k);
        nodes_[std::size_t(n)].prev = firstNode + std::int32_t((k + hole.count - 1) % hole.count);
        nodes_[std::size_t(n)].next = firstNode + std::int32_t((k + 1) % hole.count);
    }
    return firstNode;
}

// Whether the segment from q towards m starts inside the polygon's angle at q.
bool Clipper::locallyInside(std::int32_t q, P2 m) const {
    const P2& a = at(prev(q));
    const P2& qp = at(q);
    const P2& c = at(next(q));
    const bool left = cross(qp - a, m - a) >= 0.0;
    const bool right = cross(c - qp, m - qp) >= 0.0;
    if (cross(qp - a, c - a) >= 0.0) return left && right;
    return left || right;
}

// Holes are bridged into the working ring by decreasing x of their rightmost point, so that a
// ray towards +x meets every ring that lies in its way. Map data often has holes that touch
// their outer ring, or each other, at a vertex: such a hole is joined at the shared point
// instead, as soon as the ring it touches is in place. A bridge elsewhere would leave the two
// rings meeting at that point with overlapping angles (and close a loop of bridges and touching
// points), so that ears there would reach into the hole.
void Clipper::joinHoles(const std::vector<Hole>& holes, std::uint32_t outerCount) {
    struct Key {
        P2 p;
        std::uint32_t hole;
    };
    std::vector<Key> index;
    for (std::uint32_t h = 0; h < holes.size(); ++h) {
        for (std::uint32_t k = 0; k < holes[h].count; ++k) {
            index.push_back({(*points_)[holes[h].first + k], h});
        }
    }
    std::sort(index.begin(), index.end(),
              [](const Key& a, const Key& b) { return lexLess(a.p, b.p); });

    std::vector<std::uint8_t> done(holes.size(), 0);
    std::vector<std::uint32_t> touching;
    // Queues the holes that share a point with the given points, now part of the ring.
    const auto queueTouching = [&](std::uint32_t first, std::uint32_t count) {
        for (std::uint32_t i = first; i < first + count; ++i) {
            const P2& p = (*points_)[i];
            auto it = std::lower_bound(index.begin(), index.end(), p,
                                       [](const Key& k, const P2& v) { return lexLess(k.p, v); });
            for (; it != index.end() && it->p == p; ++it) {
                if (!done[it->hole]) touching.push_back(it->hole);
            }
        }
    };

    queueTouching(0, outerCount);
    std::size_t nextByX = 0;
    for (;;) {
        while (!touching.empty()) {
            const std::uint32_t h = touching.back();
            touching.pop_back();
            if (done[h] || !joinAtTouch(holes[h])) continue;
            done[h] = 1;
            queueTouching(holes[h].first, holes[h].count);
        }
        while (nextByX < holes.size() && done[nextByX]) ++nextByX;
        if (nextByX == holes.size()) break;
        const Hole& hole = holes[nextByX];
        done[nextByX] = 1;
        if (bridge(hole)) queueTouching(hole.first, hole.count);
    }
}

// Joins the hole at a point it shares with the working ring, where the hole's corner lies
// within the ring's angle: ... Q -> around the hole from the node after H -> H -> old next of
// Q ..., so that each of the two nodes at that point keeps one of the two passages.
bool Clipper::joinAtTouch(const Hole& hole) {
    std::vector<std::uint32_t> sorted(hole.count);
    for (std::uint32_t k = 0; k < hole.count; ++k) sorted[k] = k;
    const auto pointOf = [&](std::uint32_t k) -> const P2& { return (*points_)[hole.first + k]; };
    std::sort(sorted.begin(), sorted.end(),
              [&](std::uint32_t a, std::uint32_t b) { return lexLess(pointOf(a), pointOf(b)); });

    std::int32_t q = 0;
    std::size_t guard = nodes_.size();
    do {
        const P2& qp = at(q);
        auto it =
            std::lower_bound(sorted.begin(), sorted.end(), qp,
                             [&](std::uint32_t k, const P2& v) { return lexLess(pointOf(k), v); });
        for (; it != sorted.end() && pointOf(*it) == qp; ++it) {
            const P2& before = pointOf((*it + hole.count - 1) % hole.count);
            const P2& after = pointOf((*it + 1) % hole.count);
            if (locallyInside(q, before) && locallyInside(q, after)) {
                const std::int32_t h = addHoleRing(hole) + std::int32_t(*it);
                const std::int32_t qNext = next(q);
                link(q, next(h));
                link(h, qNext);
                return true;
            }
        }
        q = next(q);
    } while (q != 0 && --guard > 0);
    return false;
}

// Bridges the hole from its rightmost point M to a vertex of the working ring that M sees;
// returns false (the hole stays out of the ring) when a ray from M towards +x meets no edge.
bool Clipper::bridge(const Hole& hole) {
    const std::int32_t m = addHoleRing(hole) + std::int32_t(hole.rightmost);
    const P2 mp = at(m);

    // The nearest edge that the ray crosses.
    bool found = false;
    double hitX = 0.0;
    std::int32_t edge = 0;
    std::int32_t a = 0;
    std::size_t guard = nodes_.size();
    do {
        const std::int32_t b = next(a);
        const P2& pa = at(a);
        const P2& pb = at(b);
        if (pa.y != pb.y && ((pa.y <= mp.y && mp.y <= pb.y) || (pb.y <= mp.y && mp.y <= pa.y))) {
            const double x = pa.x + (mp.y - pa.y) * (pb.x - pa.x) / (pb.y - pa.y);
            if (x >= mp.x && (!found || x < hitX)) {
                found = true;
                hitX = x;
                edge = a;
                if (x == mp.x) break;
            }
        }
        a = b;
    } while (a != 0 && --guard > 0);
    if (!found) return false;

    const std::int32_t edgeEnd = next(edge);
    const std::int32_t p = at(edge).x > at(edgeEnd).x ? edge : edgeEnd;
    const P2 pp = at(p);
    const P2 ip{hitX, mp.y};

    // Of the vertices in the triangle M, I, P that M can see, the one at the smallest angle to
    // the ray.
    std::int32_t best = p;
    double bestTan = std::numeric_limits<double>::infinity();
    std::int32_t q = 0;
    guard = nodes_.size();
    do {
        const P2& qp = at(q);
        if (q != p && mp.x <= qp.x && qp.x <= pp.x && !(qp == mp)) {
            const double c1 = cross(ip - mp, qp - mp);
            const double c2 = cross(pp - ip, qp - ip);
            const double c3 = cross(mp - pp, qp - pp);
            const bool mixed =
                (c1 < 0.0 || c2 < 0.0 || c3 < 0.0) && (c1 > 0.0 || c2 > 0.0 || c3 > 0.0);
            if (!mixed && locallyInside(q, mp)) {
                const double tan = std::fabs(mp.y - qp.y) / std::max(qp.x - mp.x, 1e-300);
                if (tan < bestTan || (tan == bestTan && qp.x > at(best).x)) {
                    best = q;
                    bestTan = tan;
                }
            }
        }
        q = next(q);
    } while (q != 0 && --guard > 0);

    // ... B -> M -> around the hole -> old prev of M -> M' -> B' -> old next of B ...
    const std::int32_t bNext = next(best);
    const std::int32_t mPrev = prev(m);
    const std::int32_t m2 = append(nodes_[std::size_t(m)].point);
    const std::int32_t b2 = append(nodes_[std::size_t(best)].point);
    link(best, m);
    link(mPrev, m2);
    link(m2, b2);
    link(b2, bNext);
    return true;
}

// Whether no vertex of the working ring blocks the ear a, b, c (b being its tip).
bool Clipper::isEar(std::int32_t a, std::int32_t b, std::int32_t c) const {
    const P2 pa = at(a);
    const P2 pb = at(b);
    const P2 pc = at(c);
    const double minX = std::min({pa.x, pb.x, pc.x});
    const double maxX = std::max({pa.x, pb.x, pc.x});
    const double minY = std::min({pa.y, pb.y, pc.y});
    const double maxY = std::max({pa.y, pb.y, pc.y});
    for (std::int32_t n = next(c); n != a; n = next(n)) {
        const P2& p = at(n);
        if (p.x < minX || p.x > maxX || p.y < minY || p.y > maxY) continue;
        if (p == pa || p == pb || p == pc) continue;
        if (strictlyConvex(n)) continue;
        if (cross(pb - pa, p - pa) >= 0.0 && cross(pc - pb, p - pb) >= 0.0 &&
            cross(pa - pc, p - pc) >= 0.0) {
            return false;
        }
    }
    return true;
}

std::int32_t Clipper::countRing() const {
    std::int32_t count = 0;
    std::int32_t n = 0;
    do {
        ++count;
        n = next(n);
    } while (n != 0 && std::size_t(count) < nodes_.size());
    return count;
}

void Clipper::clipEars() {
    std::int32_t count = countRing();
    std::int32_t cur = 0;
    std::int32_t stall = 0;
    while (count >= 4) {
        const std::int32_t a = prev(cur);
        const std::int32_t c = next(cur);
        const double t = cross(at(cur) - at(a), at(c) - at(a));
        if (t == 0.0) {
            // A straight vertex goes without a degenerate triangle.
            unlink(cur);
            --count;
            stall = 0;
            cur = a;
            continue;
        }
        if (t > 0.0 && isEar(a, cur, c)) {
            emit(a, cur, c);
            unlink(cur);
            --count;
            stall = 0;
            cur = c;
            continue;
        }
        if (stall < count) {
            ++stall;
            cur = c;
            continue;
        }
        // A whole round without an ear (a self-intersecting ring): drop the first strictly
        // convex vertex from here, keeping its triangle, so that every round shrinks the ring.
        std::int32_t x = -1;
        std::int32_t n = c;
        for (std::int32_t k = 0; k < count; ++k, n = next(n)) {
            if (strictlyConvex(n)) {
                x = n;
                break;
            }
        }
        if (x < 0) x = c;
        if (strictlyConvex(x)) emit(prev(x), x, next(x));
        const std::int32_t after = next(x);
        unlink(x);
        --count;
        stall = 0;
        cur = after;
    }
    if (count == 3 && strictlyConvex(cur)) emit(prev(cur), cur, next(cur));
}

}  // namespace

bool triangulatePolygon(const std::vector<std::vector<P2>>& rings, std::vector<P2>& points,
                        std::vector<std::uint32_t>& indices) {
    points.clear();
    indices.clear();
    if (rings.empty()) return false;

    std::vector<P2> outer = cleaned(rings[0]);
    if (outer.size() < 3) return false;
    const double area = signedArea(outer);
    if (std::fabs(area) < kMinArea) return false;
    if (area < 0.0) std::reverse(outer.begin(), outer.end());
    points = std::move(outer);
    const auto outerCount = std::uint32_t(points.size());

    std::vector<Hole> holes;
    for (std::size_t r = 1; r < rings.size(); ++r) {
        std::vector<P2> ring = cleaned(rings[r]);
        if (ring.size() < 3) continue;
        const double holeArea = signedArea(ring);
        if (std::fabs(holeArea) < kMinArea) continue;
        if (holeArea > 0.0) std::reverse(ring.begin(), ring.end());
        std::uint32_t right = 0;
        for (std::uint32_t k = 1; k < ring.size(); ++k) {
            if (ring[k].x > ring[right].x) right = k;
        }
        holes.push_back(
            {std::uint32_t(points.size()), std::uint32_t(ring.size()), right, ring[right].x});
        points.insert(points.end(), ring.begin(), ring.end());
    }
    std::sort(holes.begin(), holes.end(), [](const Hole& a, const Hole& b) { return a.x > b.x; });

    Clipper clipper(points, indices);
    clipper.startRing(outerCount);
    clipper.joinHoles(holes, outerCount);
    clipper.clipEars();
    return !indices.empty();
}

}  // namespace ql3d

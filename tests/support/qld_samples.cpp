/*
 * Builds ready-made writers for tests: a two-record district file whose park record sets every
 * text, value, box anchor and zoom field, and a file whose only content is one ring with
 * hand-given geometry bytes.
 */
#include "support/qld_samples.hpp"

namespace qltest {

QldWriter districtFile() {
    QldWriter w;
    // The hole's box lies inside the park's box, and both rings carry group 4.
    QldFeature park("Tiergarten", {outerRing(boxPoints(13.37, 52.51, 13.39, 52.53), 4),
                                   holeRing(boxPoints(13.375, 52.515, 13.38, 52.52), 4)});
    park.code = "TGA";
    park.displayName = "Grosser Tiergarten";
    park.attribute = "ql-height-m:12.5";
    park.attributes3d = "ql3d1;roof=flat";
    park.featureClass = "park";
    park.reservedText1 = "r1";
    park.reservedText2 = "r2";
    park.reservedText3 = "r3";
    park.rank = 7.5;
    park.reservedValue = 1.25;
    park.anchor = ql::Point{13.38, 52.52};
    park.sortKey = 3.0f;
    park.minZoom = 9.0f;
    park.maxZoom = 15.0f;
    w.add(park);

    QldFeature river("Spree", {openLine({{13.36, 52.50}, {13.365, 52.505}, {13.4, 52.52}})});
    river.featureClass = "river";
    river.rank = 2.0;
    w.add(river);
    return w;
}

QldWriter encodedRingFile(uint32_t kind, uint32_t pointCount, std::vector<uint8_t> encoded) {
    QldWriter w;
    QldRing ring;
    ring.kind = kind;
    ring.pointCount = pointCount;
    ring.encoded = std::move(encoded);
    // addRing rather than add, so no record points at the ring, and the encoded bytes replace any
    // computed geometry.
    w.addRing(ring);
    return w;
}

}  // namespace qltest

/*
 * Checks ql3d::parseStationText, which splits text into pieces at commas and semicolons, trims
 * whitespace and drops empty pieces. Each piece is read as a "latitude longitude" decimal pair or
 * else looked up as a place name in a dataset, filling a StationList, or the call returns false
 * with a German message. places() builds a small dataset once and anchorOf reads expected
 * positions back from it. One table-driven test covers accepted and rejected text, and a second
 * probes the limits of 32 stations and 4096 characters.
 */
#include "ql3d/route/station_text.hpp"

#include "qltest/qld_writer.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using ql3d::StationList;

// A point feature with no rings: its anchor and a box collapsed onto that point carry its
// position.
qltest::QldFeature place(const std::string& name, double lon, double lat, double rank) {
    qltest::QldFeature f(name, {});
    f.anchor = ql::Point{lon, lat};
    f.box = qltest::QldBox{lon, lat, lon, lat};
    f.rank = rank;
    return f;
}

const ql::Dataset& places() {
    // The function-local static is built on the first call and shared by every case.
    static const ql::Dataset data = [] {
        qltest::QldWriter w;
        w.add(place("Hamburg", 9.99, 53.55, 5));
        w.add(place("Altona", 9.93, 53.55, 3));
        w.add(place("Hamburg Hafen", 9.97, 53.54, 1));
        // Reads like a coordinate pair, but latitude 91 is out of range, so it can only match as a
        // name.
        w.add(place("91 10", 9.5, 53.5, 1));
        return w.load();
    }();
    return data;
}

// Expected positions come from the loaded records, so exact comparisons match whatever the dataset
// stores.
ql::Point anchorOf(const char* name) {
    for (const ql::CountryRecord& r : places().records) {
        if (std::string(places().str(r.name)) == name) {
            return {static_cast<double>(r.anchorLon), static_cast<double>(r.anchorLat)};
        }
    }
    // An unknown name fails the test and returns a default point.
    ADD_FAILURE() << name;
    return {};
}

struct Station {
    std::string name;
    ql::Point at;
};

struct Case {
    std::string text;
    std::vector<Station> stations;  // empty: the parse fails with `message`
    std::string message = {};
};

TEST(StationTextTest, ReadsCoordinatePairsAndPlaceNames) {
    // A decimal with 400 zeros after the point; the table expects it to read as latitude 0.
    const std::string tiny = "0." + std::string(400, '0') + "1";
    // Positions are {lon, lat} while the text gives latitude first. ±85 and ±180 are accepted at
    // the limit. A failure names the first piece that was neither a valid pair nor a known place,
    // trimmed as it was read.
    const Case cases[] = {
        {"53.5431 9.9930, Altona",
         {{"53.5431 9.9930", {9.993, 53.5431}}, {"Altona", anchorOf("Altona")}}},
        {"  Altona  ;\tHamburg\r\n",
         {{"Altona", anchorOf("Altona")}, {"Hamburg", anchorOf("Hamburg")}}},
        // Names keep their spelling; the lookup folds case and falls back to parts of names.
        {"hamburg;Hafen", {{"hamburg", anchorOf("Hamburg")}, {"Hafen", anchorOf("Hamburg Hafen")}}},
        // A latitude beyond 85 degrees makes the piece a place name.
        {"91 10, Altona", {{"91 10", anchorOf("91 10")}, {"Altona", anchorOf("Altona")}}},
        {"+53.5   -9.25;-85 180", {{"+53.5   -9.25", {-9.25, 53.5}}, {"-85 180", {180, -85}}}},
        {".5 5.,0001 -0", {{".5 5.", {5, 0.5}}, {"0001 -0", {-0.0, 1}}}},
        {tiny + " 10, 1 2", {{tiny + " 10", {10, 0}}, {"1 2", {2, 1}}}},
        {"Altona,,;, ,Hamburg", {{"Altona", anchorOf("Altona")}, {"Hamburg", anchorOf("Hamburg")}}},
        // Decimal commas split a pair into pieces.
        {"53,5431 9,9930", {}, "Station nicht im Paket gefunden: 53"},
        {"53.5 9.9x, Altona", {}, "Station nicht im Paket gefunden: 53.5 9.9x"},
        {"5e1 9, Altona", {}, "Station nicht im Paket gefunden: 5e1 9"},
        {"53.5\t9.9, Altona", {}, "Station nicht im Paket gefunden: 53.5\t9.9"},
        {"1.2.3 4, Altona", {}, "Station nicht im Paket gefunden: 1.2.3 4"},
        {"85.0001 0, Altona", {}, "Station nicht im Paket gefunden: 85.0001 0"},
        {"10 180.5, Altona", {}, "Station nicht im Paket gefunden: 10 180.5"},
        {"1000 10, Altona", {}, "Station nicht im Paket gefunden: 1000 10"},
        {"- 5, Altona", {}, "Station nicht im Paket gefunden: - 5"},
        {"53.5 9.9 1, Altona", {}, "Station nicht im Paket gefunden: 53.5 9.9 1"},
        {"Altona, Nirgendwo", {}, "Station nicht im Paket gefunden: Nirgendwo"},
        {" ,;\t\r\n, ", {}, "Mindestens zwei Stationen angeben"},
        {"Altona", {}, "Mindestens zwei Stationen angeben"},
    };
    for (const Case& c : cases) {
        StationList list;
        std::string message;
        const bool ok = ql3d::parseStationText(c.text, places(), &list, &message);
        // Success must match whether the case lists stations; an empty list means the parse is
        // expected to fail.
        ASSERT_EQ(ok, !c.stations.empty()) << c.text << ": " << message;
        if (!ok) {
            EXPECT_EQ(message, c.message) << c.text;
            continue;
        }
        ASSERT_EQ(list.names.size(), c.stations.size()) << c.text;
        ASSERT_EQ(list.positions.size(), c.stations.size()) << c.text;
        for (size_t i = 0; i < c.stations.size(); ++i) {
            EXPECT_EQ(list.names[i], c.stations[i].name) << c.text;
            // Coordinates are compared exactly, not within a tolerance.
            EXPECT_EQ(list.positions[i].lon, c.stations[i].at.lon) << c.text << " " << i;
            EXPECT_EQ(list.positions[i].lat, c.stations[i].at.lat) << c.text << " " << i;
        }
    }
}

std::string pairs(size_t count) {
    std::string text;
    // Gives "0 1, 1 1, ...": count pairs with latitudes 0 to count - 1, all within range for these
    // counts.
    for (size_t i = 0; i < count; ++i) text += (i ? ", " : "") + std::to_string(i) + " 1";
    return text;
}

TEST(StationTextTest, LimitsTheStationsAndTheText) {
    std::string message;
    StationList list;
    EXPECT_TRUE(ql3d::parseStationText(pairs(32), places(), &list, &message));
    EXPECT_EQ(list.names.size(), 32u);
    // One station over the limit of 32 is refused.
    EXPECT_FALSE(ql3d::parseStationText(pairs(33), places(), &list, &message));
    EXPECT_EQ(message, "Hoechstens 32 Stationen");

    // Two valid pairs (8 characters) padded with spaces to exactly 4096 characters.
    const std::string full = "1 2, 3 4" + std::string(4088, ' ');
    ASSERT_EQ(full.size(), 4096u);
    EXPECT_TRUE(ql3d::parseStationText(full, places(), &list, &message));
    // One character over the limit fails with "Zu viele Stationen" although the text holds only
    // two stations.
    EXPECT_FALSE(ql3d::parseStationText(full + " ", places(), &list, &message));
    EXPECT_EQ(message, "Zu viele Stationen");
    // The message is optional.
    EXPECT_FALSE(ql3d::parseStationText("Altona", places(), &list, nullptr));
}

}  // namespace

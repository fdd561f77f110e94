#pragma once

#include <cstdint>
#include <string>

// The package manifest "quorlam3d.json" and the "ql3d1;" attribute strings of the 3D layers.
// The manifest is read by a key scan, not a JSON parser: only a handful of flat keys matter and
// the importer writes them in one known shape.
namespace ql3d {

// The largest manifest a place package may have; a larger one counts as missing.
inline constexpr std::uintmax_t kPackageManifestLimit = 1048576;

// The text of "quorlam3d.json" in the folder, or empty when it is missing, unreadable or larger
// than `limit` bytes.
std::string readManifest(const std::string& folder, std::uintmax_t limit);

// Finds "key" and copies the next quoted text after the following ':'. A backslash copies the
// byte after it literally. False (out unchanged) when no complete value is found.
bool manifestString(const std::string& text, const std::string& key, std::string* out);

// As manifestString for a plain decimal number (no exponent) within 32 characters after the ':'.
bool manifestNumber(const std::string& text, const std::string& key, double* out);

// The value of key in an attribute text "ql3d1;k=v;k=v". False for a null text, another prefix
// or a missing key.
bool ql3dAttribute(const char* attributes, const std::string& key, std::string* out);

// The attribute as a number, or fallback when absent, malformed or not finite.
double ql3dNumber(const char* attributes, const std::string& key, double fallback);

// Route kind declared by the manifest beside a route file: 0 road, 1 rail, 2 flight, -1 unknown.
int routeKindOfPackage(const std::string& routeFile);

}  // namespace ql3d

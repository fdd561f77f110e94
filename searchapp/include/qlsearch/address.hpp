#pragma once

#include <string>
#include <string_view>

namespace qlsearch {

// The strict address test of every service address: scheme "https" in any case, "//", a
// non-empty host, a port of 1 to 65535 when one is given, no user part ("@") in the authority,
// and no space, control or non-ASCII byte anywhere. refuseQueryAndFragment also refuses any
// "?" or "#" (the routing service's address).
bool isHttpsAddress(std::string_view address, bool refuseQueryAndFragment = false);

// Every byte outside A-Z a-z 0-9 - . _ ~ as %XX, so that "+", "&", "=" and "#" stay data.
std::string percentEncode(std::string_view text);

// <base>/api/?q=<text>&limit=8&lang=de; the base's own path, query and fragment are dropped.
std::string photonSearchAddress(std::string_view base, std::string_view text);

}  // namespace qlsearch

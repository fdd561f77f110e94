#pragma once

#include <span>
#include <string>

#include "qlui/catalog.hpp"

namespace qlui {

// The German text in the given language; a text without a row stays German. Never fails.
std::string translate(const std::string& text, const std::string& language);

// The same lookup over any table laid out and sorted like `catalog`.
std::string translateIn(std::span<const CatalogRow> table, const std::string& text,
                        const std::string& language);

}  // namespace qlui

#pragma once

#include <string>
#include <vector>

// The portable text of a route package:
//
//   QLR1:<route size, 8 hex>:<stations size, 8 hex>:<route bytes><stations bytes>
//   0    5               13  14                  22  23
//
// each file byte as two hex digits. Written lower case; read in either case.

namespace ql {

inline constexpr size_t kPackedHeaderChars = 23;
// Together the two files may hold this many bytes, so the text stays below 4 MiB.
inline constexpr size_t kMaxPackedFileBytes = 2097140;

// The sizes must not exceed kMaxPackedFileBytes together.
std::string packRoute(const std::vector<unsigned char>& route,
                      const std::vector<unsigned char>& stations);

// Splits a text into the two file images; on failure the error text holds the message.
bool unpackRoute(const std::string& text, std::vector<unsigned char>* route,
                 std::vector<unsigned char>* stations, std::string* error);

}  // namespace ql

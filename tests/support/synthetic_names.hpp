#pragma once

#include "support/splitmix64.hpp"

#include <cstddef>
#include <string>
#include <vector>

namespace qltest {

// Unique German-sounding names made of a first and a second part, drawn in an order shuffled
// by the seed. When the combinations run out, numbered names made from `fallback` follow.
class NamePool {
  public:
    NamePool(SplitMix64& random, const std::vector<std::string>& firsts,
             const std::vector<std::string>& seconds, std::string fallback);

    std::string take();

  private:
    std::vector<std::string> names_;
    size_t next_ = 0;
    std::string fallback_;
};

// Places and parks: "Lindenau", "Mühlenfeld" ...
NamePool placeNames(SplitMix64& random);
// Streets: "Birkenweg", "Goethestraße" ...
NamePool streetNames(SplitMix64& random);

}  // namespace qltest

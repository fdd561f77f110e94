#pragma once

#include "support/synthetic_random.hpp"

#include <cstddef>
#include <string>
#include <vector>

namespace qltest {

// Unique German-sounding names made of a first and a second part, drawn in an order shuffled
// by the seed. When the combinations run out, numbered names made from `fallback` follow.
class NamePool {
  public:
    NamePool(SyntheticRandom& random, const std::vector<std::string>& firsts,
             const std::vector<std::string>& seconds, std::string fallback);

    std::string take();

  private:
    std::vector<std::string> names_;
    size_t next_ = 0;
    std::string fallback_;
};

// Places and parks: "Lindenau", "Mühlenfeld" ...
NamePool placeNames(SyntheticRandom& random);
// Streets: "Birkenweg", "Goethestraße" ...
NamePool streetNames(SyntheticRandom& random);

}  // namespace qltest

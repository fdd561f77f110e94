#include "ql/detail_level.hpp"

namespace ql {

int chooseDetailLevel(double value) {
    if (value < 2.0) return 110;
    if (value < 6.0) return 50;
    return 10;  // NaN included
}

}  // namespace ql

#pragma once

namespace ql {

// The world-data detail level (110, 50 or 10 metres scale) for a slider value.
int chooseDetailLevel(double value);

}  // namespace ql

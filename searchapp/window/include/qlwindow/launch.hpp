#pragma once

#include <string>
#include <vector>

class QApplication;

namespace qlwindow {

// Route mode only for an argument that is exactly "--route".
bool routeModeRequested(const std::vector<std::string>& arguments);

// Fusion with a dark palette: the window always shows the dark appearance.
void applyDarkAppearance(QApplication& application);

}  // namespace qlwindow

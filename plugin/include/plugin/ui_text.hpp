#pragma once

#include <string>

// A German interface text in the 3D product's current language.
std::string uiText(const std::string& german);

#pragma once

#include <string>

#include "host_objects.hpp"

namespace ofxhost {

// Writes an RGBA or Alpha image of any depth as an 8-bit RGBA PNG, top row first, with straight
// alpha: the plug-in's premultiplied colours are divided by their alpha. Alpha images become
// white with their alpha. False with a message when the file cannot be written.
bool writePng(const HostImage& image, const std::string& path, std::string* message);

}  // namespace ofxhost

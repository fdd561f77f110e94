#pragma once

#include <string>

// The bundle's Contents/Resources folder, found from the file of the loaded plug-in object, or
// empty when the loader cannot name that file.
std::string resourcesDir();

// The same rule on a given object path: two cuts at the last '/', then "/Resources"; empty when
// a cut leaves nothing. Plain string work: no normalisation, no links followed.
std::string resourcesDirOf(const std::string& objectPath);

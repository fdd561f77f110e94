#pragma once

#include <string>

#include "host_objects.hpp"

namespace ofxhost {

// The host's fetchSuite.
const void* fetchSuite(OfxPropertySetHandle host, const char* name, int version);

// Gives a new parameter descriptor its type, name and the host's defaults; false for a type
// the host does not know.
bool initialiseParamDescriptor(ParamObject& param, const std::string& type,
                               const std::string& name);

}  // namespace ofxhost

#pragma once

#include <string>

#include "ofx/core.h"

namespace OFX {

// A property set of the host, reached through the property suite. Getters and setters raise
// SuiteError when the host refuses; the "optional" setters ignore a property the host does not
// know, because hosts differ in which optional flags they carry.
class PropertySet {
  public:
    explicit PropertySet(OfxPropertySetHandle handle = nullptr) : handle_(handle) {}

    OfxPropertySetHandle handle() const { return handle_; }

    void setString(const char* name, const std::string& value, int index = 0);
    void setInt(const char* name, int value, int index = 0);
    void setDouble(const char* name, double value, int index = 0);
    void setPointer(const char* name, void* value, int index = 0);
    void setIntOptional(const char* name, int value);

    std::string getString(const char* name, int index = 0) const;
    int getInt(const char* name, int index = 0) const;
    double getDouble(const char* name, int index = 0) const;
    void* getPointer(const char* name, int index = 0) const;
    int getDimension(const char* name) const;

  private:
    OfxPropertySetHandle handle_;
};

}  // namespace OFX

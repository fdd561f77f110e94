#pragma once

#include <map>
#include <string>
#include <vector>

#include "live_objects.hpp"
#include "ofx/core.h"

namespace ofxhost {

// One host property set: typed, indexed values. Properties the host made itself and those the
// plug-in set are told apart, so tests can see what the plug-in declared.
class PropertyStore : public Live<PropertyStore> {
  public:
    enum class Type { String, Int, Double, Pointer };
    struct Property {
        Type type = Type::String;
        std::vector<std::string> strings;
        std::vector<int> ints;
        std::vector<double> doubles;
        std::vector<void*> pointers;
        bool setByPlugin = false;
        int dimension() const;
    };

    OfxPropertySetHandle handle() { return reinterpret_cast<OfxPropertySetHandle>(this); }
    static PropertyStore* from(OfxPropertySetHandle handle) { return find(handle); }

    // Host side: create or replace a property with all its values.
    void strings(const std::string& name, std::vector<std::string> values);
    void ints(const std::string& name, std::vector<int> values);
    void doubles(const std::string& name, std::vector<double> values);
    void pointer(const std::string& name, void* value);

    bool has(const std::string& name) const { return values_.count(name) != 0; }
    bool setByPlugin(const std::string& name) const;
    int dimension(const std::string& name) const;
    // Values for the host and the tests; a missing property or index gives an empty value.
    std::string string(const std::string& name, int index = 0) const;
    int integer(const std::string& name, int index = 0) const;
    double number(const std::string& name, int index = 0) const;
    void* pointerValue(const std::string& name) const;
    std::vector<std::string> stringList(const std::string& name) const;

    // Plug-in side, with the suite's status codes.
    OfxStatus set(const char* name, int index, Type type, const void* value, bool byPlugin);
    OfxStatus get(const char* name, int index, Type type, void* value);
    OfxStatus reset(const char* name);

    void copyFrom(const PropertyStore& other) { values_ = other.values_; }

  private:
    const Property* findProperty(const std::string& name) const;
    std::map<std::string, Property> values_;
};

}  // namespace ofxhost

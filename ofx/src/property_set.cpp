/*
 * Typed wrapper over the host property suite for one handle. Each getter and setter forwards to
 * the matching suite call at an index into a multi-valued property, and check turns a failing
 * status into an exception carrying the property name.
 */
#include "ofx/property_set.hpp"

#include "suites.hpp"

namespace OFX {

using detail::propertySuite;

void PropertySet::setString(const char* name, const std::string& value, int index) {
    check(propertySuite().propSetString(handle_, name, index, value.c_str()), name);
}

void PropertySet::setInt(const char* name, int value, int index) {
    check(propertySuite().propSetInt(handle_, name, index, value), name);
}

void PropertySet::setDouble(const char* name, double value, int index) {
    check(propertySuite().propSetDouble(handle_, name, index, value), name);
}

void PropertySet::setPointer(const char* name, void* value, int index) {
    check(propertySuite().propSetPointer(handle_, name, index, value), name);
}

void PropertySet::setIntOptional(const char* name, int value) {
    // Unlike setInt, this setter ignores an unknown-property status, so optional properties a host
    // lacks are skipped; any other failure still throws. It always writes index 0.
    const OfxStatus status = propertySuite().propSetInt(handle_, name, 0, value);
    if (status != kOfxStatErrUnknown) check(status, name);
}

std::string PropertySet::getString(const char* name, int index) const {
    char* value = nullptr;
    check(propertySuite().propGetString(handle_, name, index, &value), name);
    // A null result becomes an empty string.
    return value != nullptr ? std::string(value) : std::string();
}

int PropertySet::getInt(const char* name, int index) const {
    int value = 0;
    check(propertySuite().propGetInt(handle_, name, index, &value), name);
    return value;
}

double PropertySet::getDouble(const char* name, int index) const {
    double value = 0.0;
    check(propertySuite().propGetDouble(handle_, name, index, &value), name);
    return value;
}

void* PropertySet::getPointer(const char* name, int index) const {
    void* value = nullptr;
    check(propertySuite().propGetPointer(handle_, name, index, &value), name);
    return value;
}

int PropertySet::getDimension(const char* name) const {
    // The number of values the property holds. Appending setters use it as the next free index.
    int count = 0;
    check(propertySuite().propGetDimension(handle_, name, &count), name);
    return count;
}

}  // namespace OFX

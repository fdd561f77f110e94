/*
 * Runtime parameter accessors that read and write values through the host's parameter suite,
 * addressing each parameter by its handle. Values come back through out-arguments typed to match
 * the kind of parameter. Each host status is checked with the parameter's name as context, so a
 * failure throws naming the parameter. The secret and animating flags are read from the
 * parameter's property set instead.
 */
#include "ofx/params.hpp"

#include <utility>

#include "suites.hpp"

namespace OFX {

using detail::paramSuite;

Param::Param(std::string name, OfxParamHandle handle, OfxPropertySetHandle props)
    : name_(std::move(name)), handle_(handle), props_(props) {}

unsigned int ValueParam::getNumKeys() const {
    unsigned int count = 0;
    // count starts at 0 and is overwritten by the host.
    check(paramSuite().paramGetNumKeys(handle_, &count), "paramGetNumKeys");
    return count;
}

double ValueParam::getKeyTime(unsigned int index) const {
    OfxTime time = 0.0;
    // An index the host rejects throws through check.
    check(paramSuite().paramGetKeyTime(handle_, index, &time), "paramGetKeyTime");
    return time;
}

bool Param::getIsSecret() const { return props_.getInt(kOfxParamPropSecret) != 0; }

void Param::setIsSecret(bool secret) { props_.setInt(kOfxParamPropSecret, secret ? 1 : 0); }

bool ValueParam::getIsAnimating() const { return props_.getInt(kOfxParamPropIsAnimating) != 0; }

double DoubleParam::getValue() const {
    double value = 0.0;
    check(paramSuite().paramGetValue(handle_, &value), name_.c_str());
    return value;
}

double DoubleParam::getValueAtTime(double time) const {
    double value = 0.0;
    check(paramSuite().paramGetValueAtTime(handle_, time, &value), name_.c_str());
    return value;
}

void DoubleParam::setValue(double value) {
    check(paramSuite().paramSetValue(handle_, value), name_.c_str());
}

int IntParam::getValue() const {
    int value = 0;
    // The name is passed as the error context, so a failure names the parameter.
    check(paramSuite().paramGetValue(handle_, &value), name_.c_str());
    return value;
}

int IntParam::getValueAtTime(double time) const {
    int value = 0;
    check(paramSuite().paramGetValueAtTime(handle_, time, &value), name_.c_str());
    return value;
}

void IntParam::setValue(int value) {
    check(paramSuite().paramSetValue(handle_, value), name_.c_str());
}

bool BooleanParam::getValue() const {
    int value = 0;
    check(paramSuite().paramGetValue(handle_, &value), name_.c_str());
    // Boolean values travel as int, and any nonzero value counts as true.
    return value != 0;
}

bool BooleanParam::getValueAtTime(double time) const {
    int value = 0;
    check(paramSuite().paramGetValueAtTime(handle_, time, &value), name_.c_str());
    return value != 0;
}

void BooleanParam::setValue(bool value) {
    check(paramSuite().paramSetValue(handle_, value ? 1 : 0), name_.c_str());
}

void RGBAParam::getValueAtTime(double time, double& red, double& green, double& blue,
                               double& alpha) const {
    // The four components come back directly through the reference arguments.
    check(paramSuite().paramGetValueAtTime(handle_, time, &red, &green, &blue, &alpha),
          name_.c_str());
}

void RGBAParam::setValue(double red, double green, double blue, double alpha) {
    check(paramSuite().paramSetValue(handle_, red, green, blue, alpha), name_.c_str());
}

void StringParam::getValue(std::string& value) const {
    char* text = nullptr;
    check(paramSuite().paramGetValue(handle_, &text), name_.c_str());
    // A null string from the host becomes an empty string.
    value = text != nullptr ? text : "";
}

void StringParam::setValue(const std::string& value) {
    // The c_str pointer stays valid only for the duration of this call.
    check(paramSuite().paramSetValue(handle_, value.c_str()), name_.c_str());
}

}  // namespace OFX

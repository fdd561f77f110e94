/*
 * Declares the instance-time parameter classes that ImageEffect::fetchParam creates and keeps.
 * Each wraps the host's parameter handle and property set under the parameter's name, and the
 * typed subclasses read and write values, either now or at a given time. fetchParam checks the
 * host's parameter type before building one of these, and ChoiceParam reuses IntParam's accessors
 * because choices are exchanged as ints.
 */
#pragma once

#include <string>

#include "ofx/param_suite.h"
#include "ofx/property_set.hpp"

namespace OFX {

// A parameter of an instance. The image effect owns every parameter it fetched.
class Param {
  public:
    Param(std::string name, OfxParamHandle handle, OfxPropertySetHandle props);
    virtual ~Param() = default;
    // Copying is deleted because ImageEffect owns each Param through a unique_ptr and hands out
    // raw pointers that must stay pointing at that one object.
    Param(const Param&) = delete;
    Param& operator=(const Param&) = delete;

    const std::string& getName() const { return name_; }
    OfxParamHandle handle() const { return handle_; }
    // The host's hidden flag.
    bool getIsSecret() const;
    void setIsSecret(bool secret);

  protected:
    std::string name_;
    // The handle that the value functions of the parameter suite are called with.
    OfxParamHandle handle_;
    PropertySet props_;
};

class ValueParam : public Param {
  public:
    using Param::Param;
    unsigned int getNumKeys() const;
    // Valid indexes run from 0 up to one less than what getNumKeys returns.
    double getKeyTime(unsigned int index) const;
    bool getIsAnimating() const;
};

class DoubleParam : public ValueParam {
  public:
    using ValueParam::ValueParam;
    double getValue() const;
    double getValueAtTime(double time) const;
    void setValue(double value);
};

class IntParam : public ValueParam {
  public:
    using ValueParam::ValueParam;
    int getValue() const;
    int getValueAtTime(double time) const;
    void setValue(int value);
};

class ChoiceParam : public IntParam {
  public:
    using IntParam::IntParam;
};

class BooleanParam : public ValueParam {
  public:
    using ValueParam::ValueParam;
    bool getValue() const;
    bool getValueAtTime(double time) const;
    void setValue(bool value);
};

class RGBAParam : public ValueParam {
  public:
    using ValueParam::ValueParam;
    // An RGBA value comes back as four separate doubles through the reference arguments.
    void getValueAtTime(double time, double& red, double& green, double& blue,
                        double& alpha) const;
    void setValue(double red, double green, double blue, double alpha);
};

class StringParam : public ValueParam {
  public:
    using ValueParam::ValueParam;
    // The value is written into the caller's string rather than returned.
    void getValue(std::string& value) const;
    void setValue(const std::string& value);
};

class PushButtonParam : public Param {
  public:
    using Param::Param;
};

}  // namespace OFX

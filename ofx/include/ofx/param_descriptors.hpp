/*
 * Declares the describe-time view of parameters. Each descriptor pairs a parameter's name with the
 * property set the host made for it, and its setters carry labels, defaults, ranges and layout for
 * that parameter. ParamDescriptor holds the settings common to every type, ValueParamDescriptor
 * adds animation, and each typed subclass adds its own defaults and limits. Copying is deleted, so
 * descriptors are reached by reference or pointer from the image effect descriptor that owns them,
 * and group and page descriptors are what setParent and addChild take to link other parameters.
 */
#pragma once

#include <string>

#include "ofx/enums.hpp"
#include "ofx/property_set.hpp"

namespace OFX {

// This is declared ahead of its definition so that setParent can take a group by reference before
// GroupParamDescriptor is defined further down.
class GroupParamDescriptor;

// A parameter as declared in the describe-in-context action. The image effect descriptor owns
// every descriptor it hands out.
class ParamDescriptor {
  public:
    ParamDescriptor(std::string name, OfxPropertySetHandle props);
    virtual ~ParamDescriptor() = default;
    // Copying is deleted because two copies would share one host property handle while the owner
    // holds only the original.
    ParamDescriptor(const ParamDescriptor&) = delete;
    ParamDescriptor& operator=(const ParamDescriptor&) = delete;

    const std::string& getName() const { return name_; }
    void setLabels(const std::string& label, const std::string& shortLabel,
                   const std::string& longLabel);
    void setHint(const std::string& hint);
    // Links this parameter under the given group, which must be a group descriptor, not a page.
    void setParent(const GroupParamDescriptor& group);
    void setEvaluateOnChange(bool evaluate);
    void setCanUndo(bool canUndo);
    void setIsPersistent(bool persistent);

  protected:
    // The name under which the parameter was declared, and the one setParent and addChild use to
    // refer to it.
    std::string name_;
    // This wraps the host's property handle for this parameter, so what the setters write ends up
    // in the host's own properties.
    PropertySet props_;
};

class ValueParamDescriptor : public ParamDescriptor {
  public:
    using ParamDescriptor::ParamDescriptor;
    void setAnimates(bool animates);
};

class DoubleParamDescriptor : public ValueParamDescriptor {
  public:
    using ValueParamDescriptor::ValueParamDescriptor;
    void setDefault(double value);
    void setRange(double minimum, double maximum);
    void setDisplayRange(double minimum, double maximum);
    void setIncrement(double increment);
    void setDigits(int digits);
};

class IntParamDescriptor : public ValueParamDescriptor {
  public:
    using ValueParamDescriptor::ValueParamDescriptor;
    void setDefault(int value);
    void setRange(int minimum, int maximum);
    void setDisplayRange(int minimum, int maximum);
};

class BooleanParamDescriptor : public ValueParamDescriptor {
  public:
    using ValueParamDescriptor::ValueParamDescriptor;
    void setDefault(bool value);
};

class ChoiceParamDescriptor : public ValueParamDescriptor {
  public:
    using ValueParamDescriptor::ValueParamDescriptor;
    void setDefault(int index);
    // Appends an option with no separate label and no explicit order.
    void appendOption(const std::string& option);
};

class RGBAParamDescriptor : public ValueParamDescriptor {
  public:
    using ValueParamDescriptor::ValueParamDescriptor;
    void setDefault(double red, double green, double blue, double alpha);
};

class StringParamDescriptor : public ValueParamDescriptor {
  public:
    using ValueParamDescriptor::ValueParamDescriptor;
    void setDefault(const std::string& value);
    void setStringType(StringTypeEnum type);
    void setFilePathExists(bool mustExist);
};

// A push button derives directly from ParamDescriptor, so it has no setAnimates and no default
// value.
class PushButtonParamDescriptor : public ParamDescriptor {
  public:
    using ParamDescriptor::ParamDescriptor;
};

class GroupParamDescriptor : public ParamDescriptor {
  public:
    using ParamDescriptor::ParamDescriptor;
    void setOpen(bool open);
};

class PageParamDescriptor : public ParamDescriptor {
  public:
    using ParamDescriptor::ParamDescriptor;
    // Appends the parameter as the page's next child.
    void addChild(const ParamDescriptor& param);
};

}  // namespace OFX

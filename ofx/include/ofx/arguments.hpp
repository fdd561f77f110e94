/*
 * Carries the inputs of the effect instance actions as plain structs, and gives three small
 * writers for the answers the host reads back. The argument structs are filled from an action's
 * in-arguments and handed to the matching virtual method of an effect. Each setter wraps the
 * action's out-argument property set and keeps a flag, starting false, that the caller reads
 * through changed() to choose between the effect's answer and the default reply.
 */
#pragma once

#include <string>

#include "ofx/core.h"
#include "ofx/enums.hpp"
#include "ofx/property_set.hpp"

namespace OFX {

// Only declared here, because the setters take clips by reference alone.
class Clip;

struct RenderArguments {
    double time = 0.0;
    // A scale of 1 in both directions means full resolution; it is the value until the host's own
    // is filled in.
    OfxPointD renderScale{1.0, 1.0};
    // All-zero until filled from the action's in-arguments.
    OfxRectI renderWindow{};
    bool sequentialRenderStatus = false;
    bool interactiveRenderStatus = false;
};

struct BeginSequenceRenderArguments {
    // Zero range until filled; the frame step defaults to one frame.
    OfxRangeD frameRange{};
    double frameStep = 1.0;
    bool isInteractive = false;
    OfxPointD renderScale{1.0, 1.0};
};

struct EndSequenceRenderArguments {
    bool isInteractive = false;
    OfxPointD renderScale{1.0, 1.0};
};

struct IsIdentityArguments {
    double time = 0.0;
    OfxPointD renderScale{1.0, 1.0};
    OfxRectI renderWindow{};
};

struct RegionOfDefinitionArguments {
    double time = 0.0;
    OfxPointD renderScale{1.0, 1.0};
};

struct RegionsOfInterestArguments {
    double time = 0.0;
    OfxPointD renderScale{1.0, 1.0};
    OfxRectD regionOfInterest{};
};

struct FramesNeededArguments {
    double time = 0.0;
};

struct InstanceChangedArgs {
    // Starts as a user edit until the action's change reason is read.
    InstanceChangeReason reason = eChangeUserEdit;
    double time = 0.0;
    OfxPointD renderScale{1.0, 1.0};
};

// The two key values, their times and the blend amount between them for a custom parameter; the
// ImageEffect default returns value1.
struct InterpolateCustomArgs {
    double time = 0.0;
    std::string value1;
    std::string value2;
    double keyTime1 = 0.0;
    double keyTime2 = 0.0;
    double amount = 0.0;
};

// Writes the answer of the clip-preferences action; the action replies "default" when the
// effect set nothing.
class ClipPreferencesSetter {
  public:
    explicit ClipPreferencesSetter(OfxPropertySetHandle outArgs) : out_(outArgs) {}
    void setOutputPremultiplication(PreMultiplicationEnum premultiplication);
    bool changed() const { return changed_; }

  private:
    // Wraps the out-argument set given to the constructor; answers are written there.
    PropertySet out_;
    // Starts false, so an untouched setter leaves the action at its default reply.
    bool changed_ = false;
};

class RegionOfInterestSetter {
  public:
    explicit RegionOfInterestSetter(OfxPropertySetHandle outArgs) : out_(outArgs) {}
    void setRegionOfInterest(const Clip& clip, const OfxRectD& region);
    bool changed() const { return changed_; }

  private:
    PropertySet out_;
    bool changed_ = false;
};

class FramesNeededSetter {
  public:
    explicit FramesNeededSetter(OfxPropertySetHandle outArgs) : out_(outArgs) {}
    void setFramesNeeded(const Clip& clip, const OfxRangeD& range);
    bool changed() const { return changed_; }

  private:
    PropertySet out_;
    bool changed_ = false;
};

}  // namespace OFX

#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "live_objects.hpp"
#include "ofx/image_effect_suite.h"
#include "property_store.hpp"

namespace ofxhost {

struct EffectObject;

// A parameter: a descriptor during describe, a value with key frames in an instance.
struct ParamObject : Live<ParamObject> {
    std::string type;
    std::string name;
    PropertyStore props;
    EffectObject* effect = nullptr;
    std::vector<double> value;  // 1 component, or 4 for RGBA
    std::string text;
    std::map<double, std::vector<double>> keys;

    OfxParamHandle handle() { return reinterpret_cast<OfxParamHandle>(this); }
    bool numeric() const;
    std::size_t components() const { return type == kOfxParamTypeRGBA ? 4 : 1; }
    // The value at a time: doubles and colours interpolate linearly between key frames,
    // integers too and then round, booleans and choices hold the last key; the outer keys hold
    // beyond the ends.
    std::vector<double> valueAt(double time) const;
    void updateAnimating();
};

struct ParamSetObject : Live<ParamSetObject> {
    PropertyStore props;
    EffectObject* effect = nullptr;
    std::vector<std::unique_ptr<ParamObject>> params;

    OfxParamSetHandle handle() { return reinterpret_cast<OfxParamSetHandle>(this); }
    ParamObject* named(const std::string& name) const;
};

struct ClipObject : Live<ClipObject> {
    std::string name;
    PropertyStore props;
    EffectObject* effect = nullptr;

    OfxImageClipHandle handle() { return reinterpret_cast<OfxImageClipHandle>(this); }
};

// An effect descriptor, or an instance when `instance` is set.
struct EffectObject : Live<EffectObject> {
    bool instance = false;
    PropertyStore props;
    ParamSetObject params;
    std::vector<std::unique_ptr<ClipObject>> clips;
    std::vector<std::string> editLog;  // "begin <label>" and "end", in order

    OfxImageEffectHandle handle() { return reinterpret_cast<OfxImageEffectHandle>(this); }
    ClipObject* clip(const std::string& name) const;
    ParamObject* param(const std::string& name) const { return params.named(name); }
};

// How the host lays out the images it hands to the plug-in.
struct ImageLayout {
    std::string depth = kOfxBitDepthFloat;
    std::string components = kOfxImageComponentRGBA;
    OfxRectI bounds{0, 0, 8, 4};
    std::size_t padding = 0;        // bytes after each row's pixels
    bool negativeRowBytes = false;  // rows stored top first
};

// An image with guard bytes before and after every row:
//
//   memory row: [guard 16][pixels width x pixelBytes][padding][guard 16]
//
// Guards, padding and untouched pixels hold fixed patterns, so a write outside the pixels the
// plug-in may touch shows.
class HostImage : public Live<HostImage> {
  public:
    static constexpr std::size_t kGuard = 16;
    static constexpr unsigned char kGuardByte = 0xA5;
    static constexpr unsigned char kPaddingByte = 0xC3;
    static constexpr unsigned char kUntouchedByte = 0x5A;

    explicit HostImage(const ImageLayout& layout);

    PropertyStore props;
    bool released = false;

    OfxPropertySetHandle handle() { return props.handle(); }
    const ImageLayout& layout() const { return layout_; }
    std::size_t pixelBytes() const { return pixelBytes_; }
    // The bytes of the pixel at (x, y) in image coordinates.
    const unsigned char* pixel(int x, int y) const;
    unsigned char* pixel(int x, int y);
    // Component c of the pixel as stored: 0..255, 0..65535 or the float.
    double component(int x, int y, int c) const;
    bool guardsAndPaddingIntact() const;

  private:
    ImageLayout layout_;
    std::size_t pixelBytes_ = 0;
    std::size_t stride_ = 0;
    std::vector<unsigned char> storage_;
    std::size_t memoryRow(int y) const;
};

}  // namespace ofxhost

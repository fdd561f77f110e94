#pragma once

namespace OFX {

enum ContextEnum {
    eContextNone,
    eContextGenerator,
    eContextFilter,
    eContextTransition,
    eContextPaint,
    eContextGeneral,
    eContextRetimer,
};

enum BitDepthEnum { eBitDepthNone, eBitDepthUByte, eBitDepthUShort, eBitDepthHalf, eBitDepthFloat };

// Numbered as the log lines show them: 1 RGBA, 2 RGB, 3 Alpha, 4 anything else.
enum PixelComponentEnum {
    ePixelComponentNone = 0,
    ePixelComponentRGBA = 1,
    ePixelComponentRGB = 2,
    ePixelComponentAlpha = 3,
    ePixelComponentCustom = 4,
};

enum PreMultiplicationEnum { eImageOpaque, eImagePreMultiplied, eImageUnPreMultiplied };

enum RenderSafetyEnum { eRenderUnsafe, eRenderInstanceSafe, eRenderFullySafe };

enum InstanceChangeReason { eChangeUserEdit, eChangePluginEdit, eChangeTime };

enum StringTypeEnum { eStringTypeSingleLine, eStringTypeMultiLine, eStringTypeFilePath };

namespace Message {
enum MessageTypeEnum { eMessageFatal, eMessageError, eMessageWarning, eMessageMessage, eMessageLog };
}

// The OpenFX strings of the enumerations, and back (unknown strings give the "none" value).
const char* contextName(ContextEnum context);
ContextEnum contextFromName(const char* name);
const char* bitDepthName(BitDepthEnum depth);
BitDepthEnum bitDepthFromName(const char* name);
const char* componentName(PixelComponentEnum components);
PixelComponentEnum componentFromName(const char* name);

}  // namespace OFX

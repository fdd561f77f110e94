/* The image-effect API: its handles, actions, contexts, clip and image properties, and the
 * image-effect suite, version 1. */
#ifndef QL_OFX_IMAGE_EFFECT_SUITE_H
#define QL_OFX_IMAGE_EFFECT_SUITE_H

#include "ofx/core.h"
#include "ofx/param_suite.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Opaque handle types. Their structs are incomplete here, so code can only hold these pointers and
   pass them back to the host's suite functions, never look inside them. */
typedef struct OfxImageEffectStruct* OfxImageEffectHandle;
typedef struct OfxImageClipStruct* OfxImageClipHandle;
typedef struct OfxImageMemoryStruct* OfxImageMemoryHandle;

/* The API name and version that exports.cpp writes into every OfxPlugin record it hands the host. */
#define kOfxImageEffectPluginApi "OfxImageEffectPluginAPI"
#define kOfxImageEffectPluginApiVersion 1
/* The suite name for the function table declared by OfxImageEffectSuiteV1 below. */
#define kOfxImageEffectSuite "OfxImageEffectSuite"

/* Actions of image effects. */
#define kOfxImageEffectActionGetRegionOfDefinition "OfxImageEffectActionGetRegionOfDefinition"
#define kOfxImageEffectActionGetRegionsOfInterest "OfxImageEffectActionGetRegionsOfInterest"
#define kOfxImageEffectActionGetTimeDomain "OfxImageEffectActionGetTimeDomain"
#define kOfxImageEffectActionGetFramesNeeded "OfxImageEffectActionGetFramesNeeded"
#define kOfxImageEffectActionGetClipPreferences "OfxImageEffectActionGetClipPreferences"
#define kOfxImageEffectActionIsIdentity "OfxImageEffectActionIsIdentity"
#define kOfxImageEffectActionRender "OfxImageEffectActionRender"
#define kOfxImageEffectActionBeginSequenceRender "OfxImageEffectActionBeginSequenceRender"
#define kOfxImageEffectActionEndSequenceRender "OfxImageEffectActionEndSequenceRender"
/* These action strings are compared against the action argument that the host passes to a
   plug-in's main entry. */
#define kOfxImageEffectActionDescribeInContext "OfxImageEffectActionDescribeInContext"

/* Contexts. */
#define kOfxImageEffectContextGenerator "OfxImageEffectContextGenerator"
/* enums.cpp maps each of these context strings to a ContextEnum value, and a string it does not
   know becomes eContextNone. */
#define kOfxImageEffectContextFilter "OfxImageEffectContextFilter"
#define kOfxImageEffectContextTransition "OfxImageEffectContextTransition"
#define kOfxImageEffectContextPaint "OfxImageEffectContextPaint"
#define kOfxImageEffectContextGeneral "OfxImageEffectContextGeneral"
#define kOfxImageEffectContextRetimer "OfxImageEffectContextRetimer"

/* Clip names. */
#define kOfxImageEffectOutputClipName "Output"
/* The clip names are the keys passed to clipDefine and clipGetHandle, and ImageEffect::fetchClip
   caches clips under them. */
#define kOfxImageEffectSimpleSourceClipName "Source"

/* Host, effect and plug-in properties. */
#define kOfxImageEffectPropSupportedContexts "OfxImageEffectPropSupportedContexts"
#define kOfxImageEffectPropContext "OfxImageEffectPropContext"
#define kOfxImageEffectPropSupportedPixelDepths "OfxImageEffectPropSupportedPixelDepths"
#define kOfxImageEffectPropSupportedComponents "OfxImageEffectPropSupportedComponents"
#define kOfxImageEffectPluginPropGrouping "OfxImageEffectPluginPropGrouping"
#define kOfxImageEffectPluginPropSingleInstance "OfxImageEffectPluginPropSingleInstance"
#define kOfxImageEffectPluginPropHostFrameThreading "OfxImageEffectPluginPropHostFrameThreading"
#define kOfxImageEffectPropSupportsMultiResolution "OfxImageEffectPropSupportsMultiResolution"
#define kOfxImageEffectPropSupportsTiles "OfxImageEffectPropSupportsTiles"
#define kOfxImageEffectPropTemporalClipAccess "OfxImageEffectPropTemporalClipAccess"
#define kOfxImageEffectPluginPropFieldRenderTwiceAlways \
    "OfxImageEffectPluginPropFieldRenderTwiceAlways"
#define kOfxImageEffectPropSupportsMultipleClipPARs "OfxImageEffectPropSupportsMultipleClipPARs"
/* The render thread-safety property takes one of the three values defined just below it. */
#define kOfxImageEffectPluginRenderThreadSafety "OfxImageEffectPluginRenderThreadSafety"
#define kOfxImageEffectRenderUnsafe "OfxImageEffectRenderUnsafe"
#define kOfxImageEffectRenderInstanceSafe "OfxImageEffectRenderInstanceSafe"
#define kOfxImageEffectRenderFullySafe "OfxImageEffectRenderFullySafe"

/* Clip properties. */
#define kOfxImageClipPropOptional "OfxImageClipPropOptional"
#define kOfxImageClipPropConnected "OfxImageClipPropConnected"
#define kOfxImageEffectPropFrameRate "OfxImageEffectPropFrameRate"
#define kOfxImageEffectPropFrameRange "OfxImageEffectPropFrameRange"
#define kOfxImageEffectPropPixelDepth "OfxImageEffectPropPixelDepth"
#define kOfxImageEffectPropComponents "OfxImageEffectPropComponents"
#define kOfxImageEffectPropPreMultiplication "OfxImageEffectPropPreMultiplication"
#define kOfxImageEffectPropRegionOfDefinition "OfxImageEffectPropRegionOfDefinition"
#define kOfxImageEffectPropRegionOfInterest "OfxImageEffectPropRegionOfInterest"
#define kOfxImageEffectFrameVarying "OfxImageEffectFrameVarying"

/* Bit depths, components and premultiplication states. */
#define kOfxBitDepthNone "OfxBitDepthNone"
/* enums.cpp maps these depth strings to BitDepthEnum values and turns an unknown string into
   eBitDepthNone. */
#define kOfxBitDepthByte "OfxBitDepthByte"
#define kOfxBitDepthShort "OfxBitDepthShort"
#define kOfxBitDepthHalf "OfxBitDepthHalf"
#define kOfxBitDepthFloat "OfxBitDepthFloat"
/* componentFromName maps these strings to PixelComponentEnum values and turns any other non-null
   name into ePixelComponentCustom rather than none. */
#define kOfxImageComponentNone "OfxImageComponentNone"
#define kOfxImageComponentRGBA "OfxImageComponentRGBA"
#define kOfxImageComponentRGB "OfxImageComponentRGB"
#define kOfxImageComponentAlpha "OfxImageComponentAlpha"
/* ClipPreferencesSetter writes one of these three values, choosing opaque for any enum value that
   is neither premultiplied nor unpremultiplied. */
#define kOfxImageOpaque "OfxImageOpaque"
/* The host matches the string value, not the macro name, so the string must stay exactly as
   written even though the two differ. */
#define kOfxImagePreMultiplied "OfxImageAlphaPremultiplied"
#define kOfxImageUnPreMultiplied "OfxImageAlphaUnPremultiplied"

/* Image properties. */
#define kOfxImagePropData "OfxImagePropData"
#define kOfxImagePropBounds "OfxImagePropBounds"
#define kOfxImagePropRegionOfDefinition "OfxImagePropRegionOfDefinition"
/* The step in bytes from one row to the next. Image::getPixelAddress multiplies the row offset by
   it directly. */
#define kOfxImagePropRowBytes "OfxImagePropRowBytes"
#define kOfxImagePropPixelAspectRatio "OfxImagePropPixelAspectRatio"
#define kOfxImagePropField "OfxImagePropField"
#define kOfxImagePropUniqueIdentifier "OfxImagePropUniqueIdentifier"
#define kOfxImageFieldNone "OfxFieldNone"

/* Arguments of the render and related actions. */
#define kOfxImageEffectPropRenderScale "OfxImageEffectPropRenderScale"
#define kOfxImageEffectPropRenderWindow "OfxImageEffectPropRenderWindow"
#define kOfxImageEffectPropFieldToRender "OfxImageEffectPropFieldToRender"
#define kOfxImageEffectPropSequentialRenderStatus "OfxImageEffectPropSequentialRenderStatus"
#define kOfxImageEffectPropInteractiveRenderStatus "OfxImageEffectPropInteractiveRenderStatus"
#define kOfxImageEffectPropFrameStep "OfxImageEffectPropFrameStep"
/* The clip's name is appended to this prefix to form a per-clip key, so clip "Source" gives
   "OfxImageClipPropRoI_Source", holding four doubles in the order x1, y1, x2, y2. */
#define kOfxImageClipPropRoIPrefix "OfxImageClipPropRoI_"
/* The clip's name is appended to this prefix as well, and the key holds two doubles, min at index
   0 and max at index 1. */
#define kOfxImageClipPropFrameRangePrefix "OfxImageClipPropFrameRange_"

/* The host fills this table of function pointers, so the plug-in depends on the count and the
   order of its slots, which the checks after the struct pin down. */
typedef struct OfxImageEffectSuiteV1 {
    OfxStatus (*getPropertySet)(OfxImageEffectHandle imageEffect, OfxPropertySetHandle* propHandle);
    OfxStatus (*getParamSet)(OfxImageEffectHandle imageEffect, OfxParamSetHandle* paramSet);
    OfxStatus (*clipDefine)(OfxImageEffectHandle imageEffect, const char* name,
                            OfxPropertySetHandle* propertySet);
    OfxStatus (*clipGetHandle)(OfxImageEffectHandle imageEffect, const char* name,
                               OfxImageClipHandle* clip, OfxPropertySetHandle* propertySet);
    OfxStatus (*clipGetPropertySet)(OfxImageClipHandle clip, OfxPropertySetHandle* propHandle);
    /* Clip::fetchImage passes a null region here and treats any status other than OK, or a null
       handle, as having no image. */
    OfxStatus (*clipGetImage)(OfxImageClipHandle clip, OfxTime time, const OfxRectD* region,
                              OfxPropertySetHandle* imageHandle);
    /* Every image handle obtained from clipGetImage goes back through this call. Image::release
       makes it on destruction and when construction fails. */
    OfxStatus (*clipReleaseImage)(OfxPropertySetHandle imageHandle);
    OfxStatus (*clipGetRegionOfDefinition)(OfxImageClipHandle clip, OfxTime time,
                                           OfxRectD* bounds);
    /* This returns an int rather than a status, and ImageEffect::abort reads any nonzero value as
       true. */
    int (*abort)(OfxImageEffectHandle imageEffect);
    OfxStatus (*imageMemoryAlloc)(OfxImageEffectHandle instanceHandle, size_t nBytes,
                                  OfxImageMemoryHandle* memoryHandle);
    OfxStatus (*imageMemoryFree)(OfxImageMemoryHandle memoryHandle);
    OfxStatus (*imageMemoryLock)(OfxImageMemoryHandle memoryHandle, void** returnedPtr);
    OfxStatus (*imageMemoryUnlock)(OfxImageMemoryHandle memoryHandle);
} OfxImageEffectSuiteV1;

/* Checks that the struct is exactly 13 pointer-sized slots, so adding or removing a member is
   caught. */
OFX_LAYOUT_CHECK(sizeof(OfxImageEffectSuiteV1) == 13 * sizeof(void*), "13 functions");
/* Eight function pointers come before abort, from getPropertySet through
   clipGetRegionOfDefinition, which places it at slot 8. */
OFX_LAYOUT_CHECK(offsetof(OfxImageEffectSuiteV1, abort) == 8 * sizeof(void*),
                 "abort follows the clip functions");

#ifdef __cplusplus
}
#endif

#endif

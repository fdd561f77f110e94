/* The core of the OpenFX C interface as plug-in and host see it: status codes, the plain value
 * types, the opaque handles, the two structs that the loader exchanges, the generic actions and
 * the generic property names. Declared from the standard's public documentation. */
#ifndef QL_OFX_CORE_H
#define QL_OFX_CORE_H

#include <stddef.h>

#ifdef __cplusplus
/* C++ and C spell the compile-time check differently, so the same layout checks below work from
   either language. */
#define OFX_LAYOUT_CHECK(cond, what) static_assert(cond, what)
extern "C" {
#else
#define OFX_LAYOUT_CHECK(cond, what) _Static_assert(cond, what)
#endif

/* Every action and suite call answers with one of the kOfxStat codes below. */
typedef int OfxStatus;
/* Times are measured in frames, as a double so that fractional times are possible. */
typedef double OfxTime;

#define kOfxStatOK 0
#define kOfxStatFailed ((int)1)
#define kOfxStatErrFatal ((int)2)
#define kOfxStatErrUnknown ((int)3)
#define kOfxStatErrMissingHostFeature ((int)4)
#define kOfxStatErrUnsupported ((int)5)
#define kOfxStatErrExists ((int)6)
#define kOfxStatErrFormat ((int)7)
#define kOfxStatErrMemory ((int)8)
#define kOfxStatErrBadHandle ((int)9)
#define kOfxStatErrBadIndex ((int)10)
#define kOfxStatErrValue ((int)11)
/* These three codes answer yes/no questions of the host; ReplyDefault tells it to carry out its
   own behaviour because the plug-in did nothing. */
#define kOfxStatReplyYes ((int)12)
#define kOfxStatReplyNo ((int)13)
#define kOfxStatReplyDefault ((int)14)

/* The struct is never defined on the plug-in side; property sets only pass through as pointers. */
typedef struct OfxPropertySetStruct* OfxPropertySetHandle;

typedef struct OfxPointI {
    int x, y;
} OfxPointI;
typedef struct OfxPointD {
    double x, y;
} OfxPointD;
typedef struct OfxRangeI {
    int min, max;
} OfxRangeI;
typedef struct OfxRangeD {
    double min, max;
} OfxRangeD;
typedef struct OfxRectI {
    int x1, y1, x2, y2;
} OfxRectI;
typedef struct OfxRectD {
    double x1, y1, x2, y2;
} OfxRectD;

/* What the host hands to setHost: its own property set and the function that gives out suites. */
typedef struct OfxHost {
    OfxPropertySetHandle host;
    /* Looks up a suite by name and version; the caller treats the result as the suite struct of
       that name and version. */
    const void* (*fetchSuite)(OfxPropertySetHandle host, const char* suiteName, int suiteVersion);
} OfxHost;

/* One entry point serves every action: the action string picks the work, handle names the effect
   or descriptor, and the two property sets carry inputs and answers. */
typedef OfxStatus(OfxPluginEntryPoint)(const char* action, const void* handle,
                                       OfxPropertySetHandle inArgs,
                                       OfxPropertySetHandle outArgs);

/* One plug-in as OfxGetPlugin returns it. */
typedef struct OfxPlugin {
    const char* pluginApi;
    int apiVersion;
    const char* pluginIdentifier;
    unsigned int pluginVersionMajor;
    unsigned int pluginVersionMinor;
    /* The host passes its OfxHost here, which is where fetchSuite comes from. */
    void (*setHost)(OfxHost* host);
    OfxPluginEntryPoint* mainEntry;
} OfxPlugin;

/* Each rectangle has four members of one type, so 4 × 4 bytes and 4 × 8 bytes; any padding would
   break the match with the host's structs. */
OFX_LAYOUT_CHECK(sizeof(OfxRectI) == 16 && sizeof(OfxRectD) == 32, "rectangles are packed");
OFX_LAYOUT_CHECK(sizeof(OfxPointD) == 16 && sizeof(OfxRangeD) == 16, "points are packed");
/* The handle and the function pointer, with no padding between. */
OFX_LAYOUT_CHECK(sizeof(OfxHost) == 2 * sizeof(void*), "OfxHost is two pointers");
/* Traced on LP64: a pointer at 0, an int at 8, four bytes of padding so the next pointer lands on
   16, two unsigned ints at 24 and 28, function pointers at 32 and 40, 48 bytes in all. */
OFX_LAYOUT_CHECK(offsetof(OfxPlugin, pluginApi) == 0 && offsetof(OfxPlugin, apiVersion) == 8 &&
                     offsetof(OfxPlugin, pluginIdentifier) == 16 &&
                     offsetof(OfxPlugin, pluginVersionMajor) == 24 &&
                     offsetof(OfxPlugin, pluginVersionMinor) == 28 &&
                     offsetof(OfxPlugin, setHost) == 32 && offsetof(OfxPlugin, mainEntry) == 40 &&
                     sizeof(OfxPlugin) == 48,
                 "OfxPlugin layout of the LP64 ABI");

/* Generic actions. */
#define kOfxActionLoad "OfxActionLoad"
/* Action names reach mainEntry as strings and are told apart by their text. */
#define kOfxActionDescribe "OfxActionDescribe"
#define kOfxActionUnload "OfxActionUnload"
#define kOfxActionPurgeCaches "OfxActionPurgeCaches"
#define kOfxActionSyncPrivateData "OfxActionSyncPrivateData"
#define kOfxActionCreateInstance "OfxActionCreateInstance"
#define kOfxActionDestroyInstance "OfxActionDestroyInstance"
#define kOfxActionInstanceChanged "OfxActionInstanceChanged"
#define kOfxActionBeginInstanceChanged "OfxActionBeginInstanceChanged"
#define kOfxActionEndInstanceChanged "OfxActionEndInstanceChanged"
#define kOfxActionBeginInstanceEdit "OfxActionBeginInstanceEdit"
#define kOfxActionEndInstanceEdit "OfxActionEndInstanceEdit"

/* Generic properties. */
#define kOfxPropAPIVersion "OfxPropAPIVersion"
/* Names of entries in the property sets that go with the actions and handles. */
#define kOfxPropTime "OfxPropTime"
#define kOfxPropIsInteractive "OfxPropIsInteractive"
#define kOfxPropInstanceData "OfxPropInstanceData"
#define kOfxPropType "OfxPropType"
#define kOfxPropName "OfxPropName"
#define kOfxPropVersion "OfxPropVersion"
#define kOfxPropVersionLabel "OfxPropVersionLabel"
#define kOfxPropPluginDescription "OfxPropPluginDescription"
#define kOfxPropLabel "OfxPropLabel"
#define kOfxPropShortLabel "OfxPropShortLabel"
#define kOfxPropLongLabel "OfxPropLongLabel"
#define kOfxPropChangeReason "OfxPropChangeReason"

/* Values of kOfxPropType. */
#define kOfxTypeImageEffectHost "OfxTypeImageEffectHost"
/* The kinds that a property set can report as its type. */
#define kOfxTypeImageEffect "OfxTypeImageEffect"
#define kOfxTypeImageEffectInstance "OfxTypeImageEffectInstance"
#define kOfxTypeParameter "OfxTypeParameter"
#define kOfxTypeParameterInstance "OfxTypeParameterInstance"
#define kOfxTypeClip "OfxTypeClip"
#define kOfxTypeImage "OfxTypeImage"

/* Values of kOfxPropChangeReason. */
#define kOfxChangeUserEdited "OfxChangeUserEdited"
/* Why an instance-changed action happened: a user edit, a change made by the plug-in, or a change
   of time. */
#define kOfxChangePluginEdited "OfxChangePluginEdited"
#define kOfxChangeTime "OfxChangeTime"

#ifdef __cplusplus
}
#endif

#endif

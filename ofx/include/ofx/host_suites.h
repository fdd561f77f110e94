/* The three small host services: memory (version 1), threads and mutexes (version 1) and
 * messages to the user (version 1). */
#ifndef QL_OFX_HOST_SUITES_H
#define QL_OFX_HOST_SUITES_H

#include "ofx/core.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Suite names go to fetchSuite together with the version, which is 1 for all three here. */
#define kOfxMemorySuite "OfxMemorySuite"

typedef struct OfxMemorySuiteV1 {
    /* The new block is returned through allocatedData; the status reports success or failure. */
    OfxStatus (*memoryAlloc)(void* handle, size_t nBytes, void** allocatedData);
    OfxStatus (*memoryFree)(void* allocatedData);
} OfxMemorySuiteV1;

#define kOfxMultiThreadSuite "OfxMultiThreadSuite"

typedef struct OfxMutex* OfxMutexHandle;
/* Each call learns its own index and the number of threads, so the work can be split by index. */
typedef void(OfxThreadFunctionV1)(unsigned int threadIndex, unsigned int threadMax,
                                  void* customArg);

typedef struct OfxMultiThreadSuiteV1 {
    /* Runs func on nThreads threads, passing customArg to every call. */
    OfxStatus (*multiThread)(OfxThreadFunctionV1 func, unsigned int nThreads, void* customArg);
    OfxStatus (*multiThreadNumCPUs)(unsigned int* nCPUs);
    OfxStatus (*multiThreadIndex)(unsigned int* threadIndex);
    int (*multiThreadIsSpawnedThread)(void);
    /* The new mutex comes back through the handle; lockCount is the number of locks it starts
       with. */
    OfxStatus (*mutexCreate)(OfxMutexHandle* mutex, int lockCount);
    OfxStatus (*mutexDestroy)(const OfxMutexHandle mutex);
    OfxStatus (*mutexLock)(const OfxMutexHandle mutex);
    OfxStatus (*mutexUnLock)(const OfxMutexHandle mutex);
    OfxStatus (*mutexTryLock)(const OfxMutexHandle mutex);
} OfxMultiThreadSuiteV1;

#define kOfxMessageSuite "OfxMessageSuite"

/* Message type strings go as messageType in the message call. */
#define kOfxMessageFatal "OfxMessageFatal"
#define kOfxMessageError "OfxMessageError"
#define kOfxMessageWarning "OfxMessageWarning"
#define kOfxMessageMessage "OfxMessageMessage"
#define kOfxMessageLog "OfxMessageLog"
#define kOfxMessageQuestion "OfxMessageQuestion"

/* The text is printf-formatted by the host: outside text goes in as the format with every "%"
 * doubled and no arguments. */
typedef struct OfxMessageSuiteV1 {
    OfxStatus (*message)(void* handle, const char* messageType, const char* messageId,
                         const char* format, ...);
} OfxMessageSuiteV1;

/* Each function pointer takes one pointer-sized slot, so the sizes tie each suite to its count of
   functions with nothing in between. */
OFX_LAYOUT_CHECK(sizeof(OfxMemorySuiteV1) == 2 * sizeof(void*), "2 functions");
OFX_LAYOUT_CHECK(sizeof(OfxMultiThreadSuiteV1) == 9 * sizeof(void*), "9 functions");
OFX_LAYOUT_CHECK(sizeof(OfxMessageSuiteV1) == sizeof(void*), "1 function");

#ifdef __cplusplus
}
#endif

#endif

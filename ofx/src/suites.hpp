#pragma once

#include <stdexcept>
#include <string>

#include "ofx/core.h"
#include "ofx/host_suites.h"
#include "ofx/image_effect_suite.h"
#include "ofx/param_suite.h"
#include "ofx/property_suite.h"

namespace OFX {

// A refusal of the host, with its status; kOfxStatErrMemory is raised as std::bad_alloc.
class SuiteError : public std::runtime_error {
  public:
    SuiteError(OfxStatus status, const std::string& what);
    OfxStatus status() const { return status_; }

  private:
    OfxStatus status_;
};

// Raises for any status other than kOfxStatOK.
void check(OfxStatus status, const char* what);

namespace detail {

// The host and the suites fetched from it at load; the optional suites may stay null.
struct Suites {
    OfxHost* host = nullptr;
    const OfxPropertySuiteV1* property = nullptr;
    const OfxImageEffectSuiteV1* effect = nullptr;
    const OfxParameterSuiteV1* param = nullptr;
    const OfxMemorySuiteV1* memory = nullptr;
    const OfxMultiThreadSuiteV1* thread = nullptr;
    const OfxMessageSuiteV1* message = nullptr;
};

Suites& suites();
void setHost(OfxHost* host);
// Fetches the suites and reads the host description; false when a required suite is missing.
bool fetchSuites();
void releaseSuites();

// The required suites; raise when the host has not given them.
const OfxPropertySuiteV1& propertySuite();
const OfxImageEffectSuiteV1& effectSuite();
const OfxParameterSuiteV1& paramSuite();

}  // namespace detail
}  // namespace OFX

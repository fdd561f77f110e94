#pragma once

#include "ofx/image_effect_descriptor.hpp"
#include "ql3d/params/param_row.hpp"

// Declares one row of the parameter table by its kind, with default, ranges and flags; null
// for a kind the table does not know. Labels, hint, parent and page are the caller's.
OFX::ParamDescriptor* declareParam(OFX::ImageEffectDescriptor& desc,
                                   const ql3d::params::Spec& spec);

// SPDX-License-Identifier: ISC
#pragma once

// A host session with the built plug-in: load the module once, make instances, and talk to them in
// plain parameter values the way a DAW's automation lanes and project files do.

#include "DpfState.h"
#include "ExpectedDescriptor.h"
#include "Vst3Plugin.h"

#include <memory>
#include <string>
#include <vector>

namespace brinmoor::test {

class Vst3Session {
  public:
    explicit Vst3Session(const std::string& bundle);

    vst3::Vst3Module& module() { return *module_; }
    std::unique_ptr<vst3::Vst3Plugin> instantiate() { return std::make_unique<vst3::Vst3Plugin>(*module_); }

  private:
    std::unique_ptr<vst3::Vst3Module> module_;
};

// The parameter a DAW lists for the row of the expected table (found by its name).
const vst3::ParameterInfo& parameterFor(vst3::Vst3Plugin& plugin, const ExpectedParameter& expected);

// Set up, activate and start processing at the rate, as a host does before playback.
void startProcessing(vst3::Vst3Plugin& plugin, double sampleRate, int32_t maxBlock = 512);

// A host write of a plain value: the controller is told first, then the processor receives it in
// the next process call (`frames` 0 is a flush without audio).
vst3::ProcessResult writeParameter(vst3::Vst3Plugin& plugin, const vst3::ParameterInfo& parameter,
                                   double plain, int32_t frames = 64);

// The plain value the controller shows for the parameter.
double controllerValue(vst3::Vst3Plugin& plugin, const vst3::ParameterInfo& parameter);

// The value the processor itself holds, as it writes it into the state a host saves.
double processorValue(vst3::Vst3Plugin& plugin, const char* symbol);

// A plain value different from the default, inside the range, on a step for stepped parameters.
double otherValue(const ExpectedParameter& expected);

} // namespace brinmoor::test

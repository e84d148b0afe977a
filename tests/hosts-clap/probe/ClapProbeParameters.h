// SPDX-License-Identifier: ISC
#pragma once

// Parameter indexes of the CLAP probe plug-in, shared by the probe and its tests.
enum ClapProbeParameter : unsigned {
    kProbeTarget = 0,    // input the probe changes by itself
    kProbeCommand,       // input: 1 = set target to 42 inside the next block (and report command 0)
    kProbeCanRequest,    // output: canRequestParameterValueChanges()
    kProbeValid,         // output: bar/beat information valid
    kProbeBar,           // output
    kProbeBeat,          // output
    kProbeTick,          // output
    kProbeBeatsPerBar,   // output
    kProbeBeatType,      // output
    kProbeRequestResult, // output: 1 when the last request returned true
    kProbeParameterCount
};

constexpr float kProbeTargetFromBlock = 42.0f;

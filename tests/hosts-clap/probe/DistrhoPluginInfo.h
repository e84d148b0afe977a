// SPDX-License-Identifier: ISC
#pragma once

// A tiny instrument built with the same patched DPF CLAP wrapper as the product. It exposes what
// the wrapper hands a plug-in (time position, request results) as output parameters, so the CLAP
// tests can check the wrapper itself.

#define DISTRHO_PLUGIN_BRAND "Brinmoor"
#define DISTRHO_PLUGIN_NAME "Brinmoor CLAP Probe"
#define DISTRHO_PLUGIN_URI "https://brinmoor.audio/plugins/clap-probe"
#define DISTRHO_PLUGIN_CLAP_ID "audio.brinmoor.clap-probe"
#define DISTRHO_PLUGIN_CLAP_FEATURES "instrument", "stereo"

#define DISTRHO_PLUGIN_IS_SYNTH 1
#define DISTRHO_PLUGIN_NUM_INPUTS 0
#define DISTRHO_PLUGIN_NUM_OUTPUTS 2
#define DISTRHO_PLUGIN_WANT_MIDI_INPUT 1
#define DISTRHO_PLUGIN_WANT_MIDI_OUTPUT 0
#define DISTRHO_PLUGIN_IS_RT_SAFE 1
#define DISTRHO_PLUGIN_WANT_STATE 1
#define DISTRHO_PLUGIN_WANT_TIMEPOS 1
#define DISTRHO_PLUGIN_WANT_PARAMETER_VALUE_CHANGE_REQUEST 1
#define DISTRHO_PLUGIN_HAS_UI 0

// SPDX-License-Identifier: ISC
#pragma once

// A test-only instrument that reports the musical position its format wrapper derives from the
// host's transport. Configured like the product (instrument, MIDI in, programs, time position) so
// the wrapper takes the same code paths and hidden parameters.

#define DISTRHO_PLUGIN_BRAND "Brinmoor"
#define DISTRHO_PLUGIN_NAME "Brinmoor Time Probe"
#define DISTRHO_PLUGIN_URI "https://brinmoor.audio/plugins/time-probe"
#define DISTRHO_PLUGIN_CLAP_ID "audio.brinmoor.time-probe"
#define DISTRHO_PLUGIN_CLAP_FEATURES "instrument", "stereo"

#define DISTRHO_PLUGIN_IS_SYNTH 1
#define DISTRHO_PLUGIN_NUM_INPUTS 0
#define DISTRHO_PLUGIN_NUM_OUTPUTS 2
#define DISTRHO_PLUGIN_WANT_MIDI_INPUT 1
#define DISTRHO_PLUGIN_WANT_PROGRAMS 1
#define DISTRHO_PLUGIN_WANT_TIMEPOS 1
#define DISTRHO_PLUGIN_HAS_UI 0

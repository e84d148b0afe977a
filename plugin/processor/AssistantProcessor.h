#pragma once

#include "ParameterIndex.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <string>

namespace brinmoor {

// Everything the plug-in does, without the framework: BrinmoorPlugin forwards each host call here,
// so tests can drive the processor directly.
class AssistantProcessor {
  public:
    AssistantProcessor();
    ~AssistantProcessor();
    AssistantProcessor(const AssistantProcessor&) = delete;
    AssistantProcessor& operator=(const AssistantProcessor&) = delete;

    float getParameterValue(uint32_t index) const;
    void setParameterValue(uint32_t index, float value);
    void loadProgram(uint32_t index);

    void activate(double sampleRate);
    void run(float** outputs, uint32_t frames);

  private:
    // Written by the host's threads and the worker, read by the audio thread: atomics only.
    std::array<std::atomic<float>, kParameterCount> paramValues;
    std::atomic<bool> settingsDirty{true};
    std::atomic<int32_t> status{0};
    std::atomic<int32_t> revision{0};
};

} // namespace brinmoor

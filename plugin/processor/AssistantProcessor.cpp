#include "AssistantProcessor.h"

#include "ParameterTable.h"

#include <cstring>

namespace brinmoor {

AssistantProcessor::AssistantProcessor() {
    for (int i = 0; i < kParameterCount; ++i)
        paramValues[static_cast<std::size_t>(i)].store(kParameters[i].defaultValue);
}

AssistantProcessor::~AssistantProcessor() = default;

float AssistantProcessor::getParameterValue(uint32_t index) const {
    if (index == kStatus)
        return static_cast<float>(status.load());
    if (index == kDirty)
        return settingsDirty.load() ? 1.0f : 0.0f;
    if (index < kParameterCount)
        return paramValues[index].load();
    return 0.0f;
}

void AssistantProcessor::setParameterValue(uint32_t index, float value) {
    if (!conformInputValue(static_cast<int>(index), value))
        return;
    const float previous = paramValues[index].exchange(value);
    if (index < kGenerationParameterCount && previous != value) {
        settingsDirty.store(true);
        revision.fetch_add(1);
    }
}

void AssistantProcessor::loadProgram(uint32_t index) {
    if (index < 4)
        setParameterValue(kStyle, static_cast<float>(index));
}

void AssistantProcessor::activate(double) {}

void AssistantProcessor::run(float** outputs, uint32_t frames) {
    for (int c = 0; c < 2; ++c)
        std::memset(outputs[c], 0, sizeof(float) * frames);
}

} // namespace brinmoor

// SPDX-License-Identifier: ISC
#pragma once

#include "DistrhoPlugin.hpp"

#include "AssistantProcessor.h"

#include <string>

START_NAMESPACE_DISTRHO

// The processor as DPF sees it. Descriptor answers live here; every behaviour is forwarded to
// brinmoor::AssistantProcessor, which tests build without the framework.
class BrinmoorPlugin : public Plugin {
  public:
    BrinmoorPlugin();

    brinmoor::AssistantProcessor& processor() { return core; }

  protected:
    const char* getName() const override;
    const char* getLabel() const override;
    const char* getDescription() const override;
    const char* getMaker() const override;
    const char* getHomePage() const override;
    const char* getLicense() const override;
    uint32_t getVersion() const override;
    int64_t getUniqueId() const override;

    void initParameter(uint32_t index, Parameter& parameter) override;
    void initProgramName(uint32_t index, String& programName) override;
    void initState(uint32_t index, State& state) override;

    float getParameterValue(uint32_t index) const override;
    void setParameterValue(uint32_t index, float value) override;
    void loadProgram(uint32_t index) override;
    String getState(const char* key) const override;
    void setState(const char* key, const char* value) override;

    void activate() override;
#if defined(BRINMOOR_HOST_CALL_TRACE)
    void deactivate() override {
        core.deactivated();
    }
#endif
    void run(const float** inputs, float** outputs, uint32_t frames, const MidiEvent* midiEvents,
             uint32_t midiEventCount) override;
    void sampleRateChanged(double newSampleRate) override;

  public:
    // The info and view texts, built fresh under the processor's lock; the editor calls them
    // directly on this instance.
    virtual std::string infoText() const;
    virtual std::string viewText() const;
    // The imported file's path (the `source` state), which names an export saved without a dialog.
    virtual std::string sourcePath() const;

  private:
    brinmoor::AssistantProcessor core;

    DISTRHO_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(BrinmoorPlugin)
};

END_NAMESPACE_DISTRHO

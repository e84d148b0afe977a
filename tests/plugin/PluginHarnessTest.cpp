// SPDX-License-Identifier: ISC
// The in-process harness itself: what a format wrapper hands the plug-in and what it gets back.

#include "PluginHarness.h"

#include <gtest/gtest.h>

#include <cmath>

namespace brinmoor::test {
namespace {

constexpr uint32_t kPlay = 14, kRecord = 16, kStatus = 19;

bool requested(const PluginHarness& plugin, uint32_t index, float value) {
    for (const ParameterRequest& r : plugin.parameterRequests())
        if (r.index == index && r.value == value) return true;
    return false;
}

TEST(PluginHarness, CollectsTheChangesTheProcessorAsksTheHostFor) {
    PluginHarness plugin;
    plugin.activate();
    plugin.setParameterValue(kPlay, 1.0f);
    plugin.run(256);
    plugin.clearParameterRequests();

    // recording stops the preview; the next block tells the host that play is 0 again
    plugin.setParameterValue(kRecord, 1.0f);
    plugin.run(256);
    EXPECT_EQ(plugin.parameterValue(kPlay), 0.0f);
    EXPECT_TRUE(requested(plugin, kPlay, 0.0f));
    for (const ParameterRequest& r : plugin.parameterRequests())
        EXPECT_LT(r.index, 18u) << "only inputs are requested";
}

TEST(PluginHarness, HandsStatesToTheProcessor) {
    PluginHarness plugin;
    // an empty locks state is valid: it clears the locks and asks for a restore
    plugin.setState("locks", "");
    EXPECT_EQ(plugin.stateValue("locks"), "");
    // a locks state that does not parse fails with the user's message in the info text
    plugin.setState("locks", "2 9000 ");
    EXPECT_EQ(plugin.parameterValue(kStatus), 6.0f);
    EXPECT_NE(plugin.stateValue("info").find("Bloqueos no validos."), std::string::npos)
        << plugin.stateValue("info");
}

TEST(PluginHarness, RunsWithNotesAndATransport) {
    PluginHarness plugin;
    HarnessTransport t;
    t.playing = true;
    t.bbtValid = true;
    t.beatsPerMinute = 96.0;
    plugin.setTransport(t);
    const RenderedBlock held = plugin.run(512, {noteOn(0, 60, 110), noteOn(0, 64, 110)});
    const RenderedBlock released = plugin.run(512, {noteOff(0, 60), noteOff(0, 64), controller(10, 123, 0)});
    for (const RenderedBlock* b : {&held, &released})
        for (std::size_t i = 0; i < b->left.size(); ++i)
            ASSERT_TRUE(std::isfinite(b->left[i]) && std::isfinite(b->right[i]));
    EXPECT_TRUE(plugin.active()) << "run() activates as DPF does";
}

} // namespace
} // namespace brinmoor::test

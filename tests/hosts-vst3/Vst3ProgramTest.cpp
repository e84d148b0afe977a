// SPDX-License-Identifier: ISC
// The four programs as a VST3 host uses them: chosen from its program menu while it holds its own
// locks, and read back after it restores a project.

#include "Vst3SessionSuite.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace brinmoor::test {
namespace {

using vst3::ParameterInfo;
using vst3::ProcessBlock;
using vst3::ProcessResult;

constexpr int kPrograms = sizeof(kExpectedPrograms) / sizeof(kExpectedPrograms[0]);

const ExpectedParameter& expectedStyle() {
    for (const ExpectedParameter& e : kExpectedParameters)
        if (std::string(e.symbol) == "style") return e;
    throw std::runtime_error("no style parameter");
}

const ParameterInfo& programParameter(vst3::Vst3Plugin& plugin) {
    const auto& all = plugin.parameters();
    const auto found =
        std::find_if(all.begin(), all.end(), [](const ParameterInfo& p) { return p.programChange(); });
    if (found == all.end()) throw std::runtime_error("the host finds no program parameter");
    return *found;
}

// The host's program menu: the controller is told, as DAWs do.
v3_result chooseProgram(vst3::Vst3Plugin& plugin, int program) {
    const ParameterInfo& p = programParameter(plugin);
    return plugin.setNormalized(p.id, plugin.toNormalized(p.id, program));
}

int currentProgram(vst3::Vst3Plugin& plugin) {
    const ParameterInfo& p = programParameter(plugin);
    return int(plugin.toPlain(p.id, plugin.normalized(p.id)));
}

class Vst3Programs : public Vst3SessionSuite {};

TEST_F(Vst3Programs, ChoosingAProgramNeverCallsTheHostBackAndReportsTheStyleAtTheNextBlock) {
    auto plugin = session->instantiate();
    startProcessing(*plugin, 48000.0);
    const ParameterInfo& style = parameterFor(*plugin, expectedStyle());
    // From the host's program menu: "Tensa", "Sencilla", "Suave", "Ritmica".
    for (int chosen : {3, 0, 2, 1}) {
        SCOPED_TRACE(kExpectedPrograms[chosen]);
        plugin->handler().clear();
        ASSERT_EQ(chooseProgram(*plugin, chosen), V3_OK);
        // Hosts choose a program holding locks that their restart handling takes again (Ardour).
        EXPECT_EQ(plugin->handler().restartFlags(), 0) << "no restart request from inside the host's call";
        EXPECT_TRUE(plugin->handler().edits().empty()) << "no edit from inside the host's call";
        EXPECT_DOUBLE_EQ(controllerValue(*plugin, style), chosen) << "the controller reads back the style";
        EXPECT_EQ(currentProgram(*plugin), chosen);

        ProcessBlock block;
        block.frames = 256;
        const ProcessResult r = plugin->process(block);
        ASSERT_EQ(r.result, V3_OK);
        const auto reported = std::find_if(r.changes.begin(), r.changes.end(),
                                           [&](const vst3::ParameterPoint& p) { return p.id == style.id; });
        ASSERT_NE(reported, r.changes.end()) << "the next block tells the host the new style";
        EXPECT_DOUBLE_EQ(plugin->toPlain(style.id, reported->normalized), chosen);
        EXPECT_DOUBLE_EQ(processorValue(*plugin, "style"), chosen);
    }
}

TEST_F(Vst3Programs, RestoredProjectReadsBackItsProgram) {
    // The program saved with the project, and the one the instance had before the host restored it.
    struct Row {
        int saved;
        int before;
    };
    const Row rows[] = {{1, 0}, {3, 2}, {0, 3}, {2, 2}, {3, 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(kExpectedPrograms[row.saved]) + " over " + kExpectedPrograms[row.before]);
        std::vector<uint8_t> project;
        {
            auto plugin = session->instantiate();
            startProcessing(*plugin, 48000.0);
            ASSERT_EQ(chooseProgram(*plugin, row.saved), V3_OK);
            project = plugin->saveState();
        }
        auto reopened = session->instantiate();
        startProcessing(*reopened, 48000.0);
        ASSERT_EQ(chooseProgram(*reopened, row.before), V3_OK);
        ASSERT_EQ(reopened->restoreState(project), V3_OK);
        EXPECT_EQ(currentProgram(*reopened), row.saved);
        EXPECT_DOUBLE_EQ(controllerValue(*reopened, parameterFor(*reopened, expectedStyle())), row.saved);
        EXPECT_EQ(vst3::parseDpfState(reopened->saveState()).program, row.saved) << "and saves it again";
    }
}

} // namespace
} // namespace brinmoor::test

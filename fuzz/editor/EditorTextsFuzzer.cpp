// SPDX-License-Identifier: ISC
// The editor's reading of what reaches it from outside: the info and view texts it polls from the
// processor, and the parameter values and programs the host notifies. The input is a short script
// of those events. After each poll the window's state must be fit to draw (finite values inside
// their ranges, views within the readers' limits, every caption computable), and a view text that
// reads without fault must leave the same views as reading it once into a fresh window would,
// whatever the editor kept from earlier texts.

#include "EditorController.h"
#include "EditorTexts.h"
#include "FuzzRequire.h"
#include "ParameterTable.h"
#include "QuietEditorLink.h"
#include "StateTexts.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

using namespace brinmoor;
using brinmoor::fuzz::require;

namespace {

// Serves the texts of the script; everything the editor sends is dropped.
class ScriptLink final : public test::QuietEditorLink {
  public:
    std::string infoText() override { return info; }
    std::string viewText() override { return view; }

    std::string info;
    std::string view;
};

// A view text the processor could build, for the script to start from and to cut into.
std::string builtViewText(FuzzedDataProvider& in) {
    Phrase source;
    const int notes = in.ConsumeIntegralInRange(0, 6);
    for (int i = 0; i < notes; ++i)
        source.notes.push_back({in.ConsumeFloatingPointInRange(0.0, 16.0), 0.5 + i, 48 + 3 * i, 90, 0,
                                static_cast<uint32_t>(i), 0});
    std::set<uint32_t> locks;
    for (int i = 0; i < notes; ++i)
        if (in.ConsumeBool()) locks.insert(static_cast<uint32_t>(i));
    Phrase variant = source;
    for (Note& n : variant.notes)
        n.pitch += in.ConsumeIntegralInRange(-2, 2);
    return buildViewText(source, locks, in.ConsumeBool() ? &variant : nullptr);
}

float anyFloat(FuzzedDataProvider& in) {
    switch (in.ConsumeIntegralInRange(0, 3)) {
    case 0:
        return in.ConsumeFloatingPoint<float>(); // any finite value, infinities and NaN included
    case 1: {
        const uint32_t bits = in.ConsumeIntegral<uint32_t>();
        float value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    default:
        return in.ConsumeFloatingPointInRange(-120.0f, 260.0f);
    }
}

void checkDrawable(const EditorState& s) {
    for (int i = 0; i < kParameterCount; ++i) {
        const float v = s.param(i);
        require(std::isfinite(v) && v >= kParameters[i].minimum && v <= kParameters[i].maximum);
    }
    require(s.sourceView.notes.size() <= kMaxSourceNotes);
    require(s.resultView.notes.size() <= kMaxVariantNotes);
    require(s.lockedNoteIds.size() <= kMaxLockCount);
    for (ButtonRow row : {ButtonRow::Source, ButtonRow::Settings, ButtonRow::Variants, ButtonRow::Playback})
        for (const ButtonFace& face : rowFaces(s, row))
            require(!face.caption.empty());
    require(!resultViewTitle(s).empty() && !sourceViewTitle(s).empty());
    (void)statusLine(s);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    ScriptLink link;
    EditorController editor(link);
    int steps = 0;
    while (in.remaining_bytes() > 0 && ++steps < 64) {
        switch (in.ConsumeIntegralInRange(0, 6)) {
        case 0:
            link.info = in.ConsumeRandomLengthString(512);
            break;
        case 1:
            link.view = in.ConsumeRandomLengthString(2048);
            break;
        case 2: { // a built text with a cut, an insertion or a changed byte
            std::string text = builtViewText(in);
            const std::size_t at = in.ConsumeIntegralInRange<std::size_t>(0, text.size());
            switch (in.ConsumeIntegralInRange(0, 2)) {
            case 0:
                text.erase(at, in.ConsumeIntegralInRange<std::size_t>(0, 16));
                break;
            case 1:
                text.insert(at, in.ConsumeRandomLengthString(32));
                break;
            default:
                if (at < text.size()) text[at] = in.ConsumeIntegral<char>();
            }
            link.view = text;
            break;
        }
        case 3:
            editor.parameterChanged(in.ConsumeIntegralInRange<uint32_t>(0, 24), anyFloat(in));
            break;
        case 4:
            editor.programLoaded(in.ConsumeIntegralInRange<uint32_t>(0, 6));
            break;
        default: { // one poll: three idle ticks
            for (int tick = 0; tick < 3; ++tick)
                editor.idle();
            ViewCopies fresh;
            if (parseViewText(link.view, fresh) == ViewReadResult::Read) {
                const EditorState& s = editor.state();
                require(s.sourceView == fresh.sourceView);
                require(s.lockedNoteIds == fresh.lockedNoteIds);
                require(s.resultView == fresh.resultView);
            }
            break;
        }
        }
        checkDrawable(editor.state());
    }
    return 0;
}

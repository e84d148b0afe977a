// SPDX-License-Identifier: ISC
// Real OLE drags out of startFileDrag, as in a host: a host window registered with RegisterDragDrop
// holds the editor's window as a child, the button goes down over the editor, and a synthesized
// hand (SynthesizedHand.h) moves the pointer and ends the drag. Needs a display; under Wine the
// Windows test stage gives it a virtual one.
#include "FileDrag.h"
#include "DragOutcomePrinting.h"
#include "MidiFileWriter.h"
#include "Music.h"
#include "NonAsciiFolder.h"
#include "RecordingDropTarget.h"
#include "SynthesizedHand.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace brinmoor {
namespace {

using test::moveTo;
using test::releaseAt;
using test::tapEscape;
using test::waitUntil;

// The host's window on screen, with the editor's window filling its left part.
constexpr RECT kHost = {200, 150, 800, 450};
constexpr int kEditorWidth = 250;
constexpr POINT kOverEditor = {325, 300};
constexpr POINT kOverHost = {650, 300};

int& editorPresses() {
    static int presses = 0;
    return presses;
}

LRESULT CALLBACK editorProc(HWND window, UINT message, WPARAM w, LPARAM l) {
    if (message == WM_LBUTTONDOWN) ++editorPresses();
    return ::DefWindowProcW(window, message, w, l);
}

void registerClass(const wchar_t* name, WNDPROC procedure) {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = ::GetModuleHandleW(nullptr);
    windowClass.hCursor = ::LoadCursor(nullptr, IDC_ARROW);
    windowClass.lpszClassName = name;
    ::RegisterClassW(&windowClass);
}

bool samePoint(POINTL a, POINT b) {
    return a.x == b.x && a.y == b.y;
}

POINT emptySpace() {
    return {::GetSystemMetrics(SM_CXSCREEN) - 60, ::GetSystemMetrics(SM_CYSCREEN) - 60};
}

// How a drag ends: what the hand does once the drag has started, and the outcome the editor sees.
// The steps look at the host's drop target to know when OLE has caught up.
struct DragCase {
    const char* name;
    std::vector<test::HandStep> (*steps)(const test::RecordingDropTarget& target);
    DragOutcome outcome;
};

class WindowsFileDrag : public ::testing::TestWithParam<DragCase> {
  protected:
    void SetUp() override {
        ASSERT_TRUE(SUCCEEDED(::OleInitialize(nullptr)));
        oleStarted_ = true;
        registerClass(L"BrinmoorDragTestHost", ::DefWindowProcW);
        registerClass(L"BrinmoorDragTestEditor", editorProc);
        host_ = ::CreateWindowExW(WS_EX_TOPMOST, L"BrinmoorDragTestHost", L"Host", WS_POPUP | WS_VISIBLE,
                                  kHost.left, kHost.top, kHost.right - kHost.left, kHost.bottom - kHost.top,
                                  nullptr, nullptr, ::GetModuleHandleW(nullptr), nullptr);
        if (host_ == nullptr) GTEST_SKIP() << "no display to open windows on (run under xvfb-run)";
        editor_ = ::CreateWindowExW(0, L"BrinmoorDragTestEditor", L"Editor", WS_CHILD | WS_VISIBLE, 0, 0,
                                    kEditorWidth, kHost.bottom - kHost.top, host_, nullptr,
                                    ::GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(editor_, nullptr);
        target_ = new test::RecordingDropTarget;
        ASSERT_EQ(::RegisterDragDrop(host_, target_), S_OK);
        ::SetForegroundWindow(host_);
        ::SetFocus(editor_);
        ASSERT_TRUE(test::pumpUntil([this] { return ::GetForegroundWindow() == host_; }))
            << "the host's window never came to the front";

        // A phrase exported as the editor exports it, in a folder and under a name outside ASCII.
        bytes_ = buildMidiFileBytes(test::phraseOf({{0, 1, test::C4}, {1, 1, test::E4}, {2, 2, test::G4}}),
                                    kExportAll);
        path_ = folder_ / "Canci\xc3\xb3n \xc3\xb1.mid";
        test::writeBytes(path_, bytes_);
    }

    void TearDown() override {
        // A cancelled drag leaves the button down.
        if (::GetAsyncKeyState(VK_LBUTTON) < 0) {
            POINT at{};
            ::GetCursorPos(&at);
            test::sendMouse(at, MOUSEEVENTF_LEFTUP);
            test::pumpUntil([] { return ::GetAsyncKeyState(VK_LBUTTON) >= 0; });
        }
        if (host_ != nullptr) ::RevokeDragDrop(host_);
        if (target_ != nullptr) target_->Release();
        if (host_ != nullptr) ::DestroyWindow(host_);
        if (oleStarted_) ::OleUninitialize();
    }

    // The press that starts a drag in the editor: the pointer over it and the left button down.
    void pressOverEditor() {
        const int before = editorPresses();
        test::sendMouse(kOverEditor, 0);
        test::sendMouse(kOverEditor, MOUSEEVENTF_LEFTDOWN);
        ASSERT_TRUE(test::pumpUntil([before] { return editorPresses() > before; }))
            << "the editor's window never got the press";
    }

    // Drags the phrase's file from the editor while the hand plays its steps.
    std::unique_ptr<FileDrag> drag(test::SynthesizedHand& hand, DragStart& start) {
        const FileDragRequest request{reinterpret_cast<uint64_t>(editor_), path_};
        return hand.during([&] { return startFileDrag(request, start); });
    }

    // The path as a host receives it: UTF-16 with Windows' separators.
    std::wstring pathAsDropped() const {
        std::wstring wide = test::pathOf(path_).wstring();
        std::replace(wide.begin(), wide.end(), L'/', L'\\');
        return wide;
    }

    bool oleStarted_ = false;
    HWND host_ = nullptr;
    HWND editor_ = nullptr;
    test::RecordingDropTarget* target_ = nullptr;
    test::NonAsciiFolder folder_;
    std::vector<uint8_t> bytes_;
    std::string path_;
};

const DragCase kDragCases[] = {
    {"ReleaseOverAWindowThatTakesFilesHandsItTheFile",
     [](const test::RecordingDropTarget& target) {
         return std::vector<test::HandStep>{
             moveTo(kOverHost),
             waitUntil("the host's window has the pointer",
                       [&target] { return samePoint(target.lastPoint, kOverHost); }),
             releaseAt(kOverHost),
         };
     },
     DragOutcome::Delivered},
    {"ReleaseOverEmptySpaceFindsNoTarget",
     [](const test::RecordingDropTarget& target) {
         const POINT empty = emptySpace();
         return std::vector<test::HandStep>{
             moveTo(kOverHost),
             waitUntil("the host's window has the pointer", [&target] { return target.enters > 0; }),
             moveTo(empty),
             waitUntil("the pointer has left the host's window", [&target] { return target.leaves > 0; }),
             releaseAt(empty),
         };
     },
     DragOutcome::NoTarget},
    {"EscapeCancelsOverAWindowThatTakesFiles",
     [](const test::RecordingDropTarget& target) {
         return std::vector<test::HandStep>{
             moveTo(kOverHost),
             waitUntil("the host's window has the pointer",
                       [&target] { return samePoint(target.lastPoint, kOverHost); }),
             tapEscape(),
         };
     },
     DragOutcome::Cancelled},
    // The host's window around the editor takes files, and OLE asks a window's parents when the
    // window itself takes none: without the editor's own check, this release would hand the file
    // to the host where the musician meant nothing.
    {"ReleaseOverTheEditorItselfDropsNothing",
     [](const test::RecordingDropTarget& target) {
         return std::vector<test::HandStep>{
             moveTo(kOverHost),
             waitUntil("the host's window has the pointer",
                       [&target] { return samePoint(target.lastPoint, kOverHost); }),
             moveTo(kOverEditor),
             waitUntil("the host's window has the pointer over the editor",
                       [&target] { return samePoint(target.lastPoint, kOverEditor); }),
             releaseAt(kOverEditor),
         };
     },
     DragOutcome::Cancelled},
};

TEST_P(WindowsFileDrag, EndsAsTheHandEndsIt) {
    const DragCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(pressOverEditor());
    test::SynthesizedHand hand(c.steps(*target_));
    DragStart start = DragStart::Failed;
    std::unique_ptr<FileDrag> drag = this->drag(hand, start);

    ASSERT_EQ(start, DragStart::Started);
    ASSERT_TRUE(hand.finished() && !hand.gaveUp()) << hand.stoppedAt();
    ASSERT_NE(drag, nullptr);
    EXPECT_EQ(drag->poll(), c.outcome);
    if (c.outcome != DragOutcome::Delivered) {
        EXPECT_EQ(target_->drops, 0);
        EXPECT_EQ(target_->leaves, target_->enters) << "the host's window was left believing a drag hovers";
        return;
    }
    drag->cancel(); // the drag has ended: its outcome stays
    EXPECT_EQ(drag->poll(), DragOutcome::Delivered);

    EXPECT_EQ(target_->drops, 1);
    ASSERT_EQ(target_->received.size(), 1u);
    EXPECT_EQ(target_->received[0].path, pathAsDropped());
    ASSERT_TRUE(target_->received[0].readable) << "the host could not open the dropped file";
    EXPECT_EQ(target_->received[0].bytes, std::string(bytes_.begin(), bytes_.end()));
}

INSTANTIATE_TEST_SUITE_P(, WindowsFileDrag, ::testing::ValuesIn(kDragCases),
                         [](const ::testing::TestParamInfo<DragCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
} // namespace brinmoor

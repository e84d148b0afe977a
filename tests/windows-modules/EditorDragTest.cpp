// SPDX-License-Identifier: ISC
// Drags out of the real editor, as a Windows host shows it: the CLAP module's editor inside a
// host's window with a phrase and ready proposals, the musician's hand (SendInput, played from a
// timer inside DoDragDrop's own loop, SynthesizedHand.h) pressing in the result view and carrying
// the proposal to another program's window that takes files (RegisterDragDrop). Needs a display;
// the Windows test stage gives Wine a virtual one.
#include "DpfStateBlob.h"
#include "EditorInHostWindow.h"
#include "RecordingDropTarget.h"
#include "ScratchFolder.h"
#include "SynthesizedHand.h"

#include <gtest/gtest.h>

#include <knownfolders.h>
#include <shlobj.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace brinmoor::test {
namespace {

constexpr clap_id kVariationId = 13;
constexpr float kExported = 5.0f;
constexpr float kProposalsReady = 3.0f;

// The other program's window, beside the host's (1000 x 750 at the screen's corner).
constexpr RECT kOtherProgram = {1020, 120, 1260, 420};
constexpr POINT kOverOtherProgram = {1140, 270};

// Where the editor keeps dragged files (%LOCALAPPDATA%\Brinmoor Assistant\Dragged MIDI).
std::wstring draggedFolder() {
    wchar_t* local = nullptr;
    std::wstring folder;
    if (SUCCEEDED(::SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &local))) folder = local;
    ::CoTaskMemFree(local);
    return folder + L"\\Brinmoor Assistant\\Dragged MIDI";
}

std::string bytesOf(const std::wstring& path) {
    std::ifstream in(std::filesystem::path(path), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The hand keeps the pointer over the window until that window's drop target has seen it there:
// OLE looks at the pointer at its own pace.
HandStep hoverUntilSeen(POINT at, const RecordingDropTarget& target) {
    return {"hover over the other program's window until it sees the drag", [at, &target] {
                if (target.lastPoint.x == at.x && target.lastPoint.y == at.y) return true;
                sendMouse(at, 0);
                return false;
            }};
}

class WindowsEditorDrag : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(SUCCEEDED(::OleInitialize(nullptr)));
        oleStarted_ = true;
        if (!host_.open()) GTEST_SKIP() << "no display to open windows on (run under xvfb-run)";
        openOtherProgram();
        ::SetForegroundWindow(host_.hostWindow());

        // "tema ñ.mid": its drag is named "tema ñ-cercana.mid" in the dragged files' folder; one
        // left there by an earlier run that stopped half-way would make this one "-2".
        source_ = scratch_.folder().wstring() + L"\\tema \u00f1.mid";
        std::ofstream(std::filesystem::path(source_), std::ios::binary) << phraseFileBytes();
        dragged_ = draggedFolder() + L"\\tema \u00f1-cercana.mid";
        ::DeleteFileW(dragged_.c_str());

        ASSERT_TRUE(host_.loadState(dpfStateBlob({{"source", utf8Of(source_)}})));
        ASSERT_TRUE(host_.waitFor([this] { return host_.status() == 1.0f; })) << "the phrase was not read";
        host_.click(940, 126); // GENERAR
        ASSERT_TRUE(host_.waitFor([this] { return host_.status() == kProposalsReady; })) << "no proposals";
        ASSERT_TRUE(host_.setParameter(kVariationId, 1.0)); // "cercana", shown in the result view
    }

    void TearDown() override {
        // A drag that did not end with a release leaves the button down.
        if (::GetAsyncKeyState(VK_LBUTTON) < 0) {
            POINT at{};
            ::GetCursorPos(&at);
            sendMouse(at, MOUSEEVENTF_LEFTUP);
            pumpUntil([] { return ::GetAsyncKeyState(VK_LBUTTON) >= 0; });
        }
        if (other_ != nullptr) ::RevokeDragDrop(other_);
        if (target_ != nullptr) target_->Release();
        if (other_ != nullptr) ::DestroyWindow(other_);
        if (!dragged_.empty()) ::DeleteFileW(dragged_.c_str());
        if (oleStarted_) ::OleUninitialize();
    }

    void openOtherProgram() {
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = ::DefWindowProcW;
        windowClass.hInstance = ::GetModuleHandleW(nullptr);
        windowClass.hCursor = ::LoadCursor(nullptr, IDC_ARROW);
        windowClass.lpszClassName = L"BrinmoorDragCheckOtherProgram";
        ::RegisterClassW(&windowClass);
        other_ = ::CreateWindowExW(
            WS_EX_TOPMOST, windowClass.lpszClassName, L"Other program", WS_POPUP | WS_VISIBLE,
            kOtherProgram.left, kOtherProgram.top, kOtherProgram.right - kOtherProgram.left,
            kOtherProgram.bottom - kOtherProgram.top, nullptr, nullptr, windowClass.hInstance, nullptr);
        ASSERT_NE(other_, nullptr);
        target_ = new RecordingDropTarget;
        ASSERT_EQ(::RegisterDragDrop(other_, target_), S_OK);
    }

    // GUARDAR .MID into the scratch folder: the bytes the export of the selection writes.
    std::string savedThroughTheDialog() {
        const std::wstring saved = scratch_.folder().wstring() + L"\\guardado.mid";
        host_.click(700, 676); // GUARDAR .MID
        HWND save = nullptr;
        EXPECT_TRUE(host_.waitFor([&] { return (save = dialogTitled(L"Exportar MIDI (.mid)")) != nullptr; }));
        if (save == nullptr) return std::string();
        answer(save, saved);
        EXPECT_TRUE(host_.waitFor([&] { return fileExists(saved) && host_.status() == kExported; }));
        return bytesOf(saved);
    }

    // The button goes down in the middle of the result view; the editor takes the pointer.
    POINT pressInTheResultView() {
        const POINT at = host_.onScreen(540, 545);
        sendMouse(at, 0);
        sendMouse(at, MOUSEEVENTF_LEFTDOWN);
        EXPECT_TRUE(pumpUntil([this] { return ::GetCapture() == host_.editorWindow(); }))
            << "the editor never got the press";
        return at;
    }

    // Plays the hand until it has done every step and no drag runs, or it gave up.
    void play(SynthesizedHand& hand) {
        hand.during([&] { return pumpUntil([&] { return hand.finished() || hand.gaveUp(); }, 20000); });
    }

    bool oleStarted_ = false;
    EditorInHostWindow host_;
    HWND other_ = nullptr;
    RecordingDropTarget* target_ = nullptr;
    ScratchFolder scratch_{"brinmoor-arrastre-\xc3\xb1"};
    std::wstring source_;
    std::wstring dragged_;
};

TEST_F(WindowsEditorDrag, AProposalDraggedFromTheResultViewReachesAnotherProgram) {
    const std::string exported = savedThroughTheDialog();
    ASSERT_FALSE(exported.empty());
    const POINT pressed = pressInTheResultView();
    // Beyond the drag threshold (SM_CXDRAG, a few pixels), still inside the result view.
    SynthesizedHand hand({moveTo({pressed.x + 30, pressed.y}), hoverUntilSeen(kOverOtherProgram, *target_),
                          releaseAt(kOverOtherProgram)});
    play(hand);

    ASSERT_TRUE(hand.finished() && !hand.gaveUp()) << hand.stoppedAt();
    EXPECT_EQ(target_->drops, 1);
    ASSERT_EQ(target_->received.size(), 1u);
    EXPECT_EQ(target_->received[0].path, dragged_);
    ASSERT_TRUE(target_->received[0].readable) << "the other program could not open the dropped file";
    EXPECT_EQ(target_->received[0].bytes, exported) << "the drag handed over other bytes than GUARDAR wrote";
    // Delivered: the file stays for the program that took it (a drag that ends otherwise removes it).
    EXPECT_TRUE(fileExists(dragged_));
    EXPECT_EQ(::GetCapture(), nullptr) << "the editor still holds the pointer after the drag";
}

// DoDragDrop runs inside the editor's handling of the pointer's motion; the host's window may
// close meanwhile (a timer of the host, the musician closing the plug-in's window), and the drag's
// loop runs the host's messages. The editor goes while the drag runs: the drag ends as cancelled,
// drops nothing, removes its file, and nothing touches the editor after it has gone.
TEST_F(WindowsEditorDrag, TheHostClosingTheEditorDuringADragCancelsIt) {
    const POINT pressed = pressInTheResultView();
    SynthesizedHand hand(
        {moveTo({pressed.x + 30, pressed.y}),
         hoverUntilSeen(kOverOtherProgram, *target_),
         {"the host closes the plug-in's window",
          [this] {
              host_.closeEditor();
              return true;
          }},
         waitUntil("the drag has left the other program's window", [this] { return target_->leaves > 0; })});
    play(hand);

    ASSERT_TRUE(hand.finished() && !hand.gaveUp()) << hand.stoppedAt();
    EXPECT_EQ(target_->drops, 0);
    EXPECT_EQ(target_->leaves, target_->enters) << "the other program was left believing a drag hovers";
    EXPECT_FALSE(fileExists(dragged_)) << "the cancelled drag left its file behind";
    std::vector<HWND> children;
    ::EnumChildWindows(host_.hostWindow(), collectChild, reinterpret_cast<LPARAM>(&children));
    EXPECT_TRUE(children.empty()) << "the editor's window outlived the editor";
    // The plug-in lives on: the host still reads it.
    EXPECT_EQ(host_.status(), kProposalsReady);
}

} // namespace
} // namespace brinmoor::test

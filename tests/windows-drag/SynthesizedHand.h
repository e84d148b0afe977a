// SPDX-License-Identifier: ISC
#pragma once

// The musician's hand during a drag, played with SendInput: the path a real mouse and keyboard
// take, so the input reaches DoDragDrop through the system's own queue and key state.
//
// DoDragDrop runs a modal loop on the calling thread until the drag ends, so nothing after the
// call runs until then. A thread timer (SetTimer without a window) is dispatched by that loop like
// any other message (Windows' loop and Wine's alike), so the hand plays its steps from the timer's
// callback, one step per tick, on the dragging thread: no second thread races the drag. A step
// that waits (for the target to report the pointer, say) holds the hand until its condition holds;
// a drag still running 10 seconds on gets WM_QUIT, which ends the drag loop instead of hanging.

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include "Waiting.h"

#include <chrono>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace brinmoor::test {

inline void sendMouse(POINT at, DWORD buttons) {
    const int width = ::GetSystemMetrics(SM_CXSCREEN);
    const int height = ::GetSystemMetrics(SM_CYSCREEN);
    INPUT input{};
    input.type = INPUT_MOUSE;
    // Absolute coordinates run from 0 to 65535 across the primary screen.
    input.mi.dx = static_cast<LONG>((at.x * 65535LL + (width - 1) / 2) / (width - 1));
    input.mi.dy = static_cast<LONG>((at.y * 65535LL + (height - 1) / 2) / (height - 1));
    input.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | buttons;
    ::SendInput(1, &input, sizeof input);
}

inline void sendKey(WORD key, DWORD flags) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = key;
    input.ki.dwFlags = flags;
    ::SendInput(1, &input, sizeof input);
}

// Dispatches this thread's messages until the condition holds or the time is up.
inline bool pumpUntil(const std::function<bool()>& condition, int milliseconds = 5000) {
    return brinmoor::test::waitFor(
        [&] {
            if (condition()) return true;
            ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
            MSG msg;
            while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
                ::TranslateMessage(&msg);
                ::DispatchMessageW(&msg);
            }
            return false;
        },
        std::chrono::milliseconds(milliseconds), std::chrono::milliseconds(0));
}

struct HandStep {
    std::string name;
    std::function<bool()> act; // true once done; a waiting step answers false until it may go on
};

inline HandStep moveTo(POINT at) {
    return {"move to " + std::to_string(at.x) + "," + std::to_string(at.y), [at] {
                sendMouse(at, 0);
                return true;
            }};
}

inline HandStep releaseAt(POINT at) {
    return {"release the button", [at] {
                sendMouse(at, MOUSEEVENTF_LEFTUP);
                return true;
            }};
}

inline HandStep tapEscape() {
    return {"press Escape", [] {
                sendKey(VK_ESCAPE, 0);
                sendKey(VK_ESCAPE, KEYEVENTF_KEYUP);
                return true;
            }};
}

inline HandStep waitUntil(std::string what, std::function<bool()> condition) {
    return {"wait until " + what, std::move(condition)};
}

class SynthesizedHand {
  public:
    explicit SynthesizedHand(std::vector<HandStep> steps) : steps_(std::move(steps)) {}

    // Runs `drag` (which blocks in DoDragDrop) while the timer plays the steps.
    template <typename Drag> auto during(Drag drag) {
        active() = this;
        started_ = std::chrono::steady_clock::now();
        const UINT_PTR timer = ::SetTimer(nullptr, 0, 20, &SynthesizedHand::tick);
        auto result = drag();
        ::KillTimer(nullptr, timer);
        active() = nullptr;
        return result;
    }

    bool finished() const { return next_ == steps_.size(); }
    bool gaveUp() const { return gaveUp_; }
    // Where the hand stopped, for a failure's message.
    std::string stoppedAt() const {
        const std::string where = finished() ? "after its last step" : "at: " + steps_[next_].name;
        return (gaveUp_ ? "the drag did not end within 10 s; the hand stopped " : "the hand stopped ") +
               where;
    }

  private:
    static SynthesizedHand*& active() {
        static SynthesizedHand* hand = nullptr;
        return hand;
    }

    static void CALLBACK tick(HWND, UINT, UINT_PTR, DWORD) {
        SynthesizedHand* hand = active();
        if (hand != nullptr) hand->step();
    }

    // The timer ticks only while the drag runs: a tick 10 seconds on means the drag never ended.
    void step() {
        if (gaveUp_) return;
        if (std::chrono::steady_clock::now() - started_ > std::chrono::seconds(10)) {
            gaveUp_ = true;
            ::PostQuitMessage(1);
            return;
        }
        if (!finished() && steps_[next_].act()) ++next_;
    }

    std::vector<HandStep> steps_;
    std::size_t next_ = 0;
    bool gaveUp_ = false;
    std::chrono::steady_clock::time_point started_;
};

} // namespace brinmoor::test

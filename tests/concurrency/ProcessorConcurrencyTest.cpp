// SPDX-License-Identifier: ISC
// Every thread that meets the processor, at once, for a bounded time: the host's state thread,
// an editor polling the texts, host automation, a simulated audio thread reading the published
// proposals (and handing over captures), and the worker running the jobs they cause.

#include "MidiFileWriter.h"
#include "Music.h"
#include "ProcessorProbe.h"
#include "ScratchFolder.h"
#include "StateTexts.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace brinmoor {
namespace {

using namespace test;
using P = ProcessorProbe;
using Clock = std::chrono::steady_clock;

constexpr auto kRunTime = std::chrono::milliseconds(1500);

// Small phrases so that the worker turns over many proposal sets in the time given.
Phrase phraseNumber(int n) {
    Phrase p = phraseOf({{0, 1, C4}, {1, 0.5, E4}, {1.5, 0.5, G4}, {2, 1, B4}, {3, 1, C5}, {4, 2, A4}});
    for (Note& note : p.notes)
        note.pitch += n % 5;
    p.tempo = 80.0 + n % 40;
    return p;
}

std::string writeSourceFile(const test::ScratchFolder& folder) {
    const std::string path = folder / "source.mid";
    const std::vector<uint8_t> bytes = buildMidiFileBytes(phraseNumber(3), kExportAll);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
}

// Runs body(round) until the time is up; returns the number of rounds.
template <typename Body> std::thread repeat(std::atomic<long>& rounds, Clock::time_point end, Body body) {
    return std::thread([&rounds, end, body]() mutable {
        long round = 0;
        while (Clock::now() < end)
            body(round++);
        rounds = round;
    });
}

TEST(ProcessorConcurrency, EveryThreadAtOnce) {
    const test::ScratchFolder folder("brinmoor-concurrency");
    const std::string source = writeSourceFile(folder);
    const std::string exported = folder / "export.mid";
    std::atomic<long> stateRounds{0}, pollRounds{0}, automationRounds{0}, audioRounds{0};
    std::atomic<long> unreadableViews{0}, setsRead{0};
    {
        AssistantProcessor p;
        const auto end = Clock::now() + kRunTime;
        std::vector<std::thread> threads;

        // The host's or the editor's state calls.
        threads.push_back(repeat(stateRounds, end, [&](long round) {
            switch (round % 10) {
            case 0:
                p.setState("notes", formatNotesText(phraseNumber(static_cast<int>(round))).c_str());
                break;
            case 1:
                p.setState("locks", round % 20 == 1 ? "" : "0 2 4 ");
                break;
            case 2:
                p.setState("generate", "");
                break;
            case 3:
                p.setState("action", ("lock:" + std::to_string(round % 7)).c_str());
                break;
            case 4:
                p.setState("export", ("0|" + exported).c_str());
                break;
            case 5:
                p.setState("action", round % 20 == 5 ? "unlock" : "lockall");
                break;
            case 6:
                p.setState("source", round % 30 == 6 ? source.c_str() : "");
                break;
            case 7:
                p.setState("notes", "not a phrase"); // fails and must leave everything as it was
                break;
            case 8:
                (void)p.getState("notes");
                (void)p.getState("locks");
                break;
            default:
                p.setState("action", "start");
                break;
            }
        }));

        // The editor's poll: every view text must read back whole.
        threads.push_back(repeat(pollRounds, end, [&](long) {
            const std::string info = p.infoText();
            const std::string view = p.getState("view");
            ViewCopies copies;
            if (parseViewText(view, copies) != ViewReadResult::Read || parseInfoText(info).fieldsRead != 10)
                ++unreadableViews;
        }));

        // Host automation and programs, lock-free.
        threads.push_back(repeat(automationRounds, end, [&](long round) {
            const uint32_t index = static_cast<uint32_t>(round % 18);
            p.setParameterValue(index, static_cast<float>(round % 13));
            (void)p.getParameterValue(static_cast<uint32_t>(round % 22));
            if (round % 50 == 0) p.loadProgram(static_cast<uint32_t>(round % 4));
            std::this_thread::yield();
        }));

        // The audio thread: announce the set, read all of it, sometimes let go; hand over a capture
        // whenever the recorder is free.
        threads.push_back(repeat(audioRounds, end, [&](long round) {
            const ProposalSet* set = P::announceCurrentSet(p);
            if (set != nullptr) {
                long sum = 0;
                for (std::size_t i = 0; i < 4; ++i) {
                    for (const Note& n : set->phrases[i].notes)
                        sum += n.pitch;
                    for (const PlaybackEvent& e : set->events[i])
                        sum += e.isOn ? 1 : 0;
                    EXPECT_EQ(set->events[i].size(), 2 * set->phrases[i].notes.size());
                }
                if (sum > 0) ++setsRead;
            }
            if (round % 3 == 0) P::announce(p, nullptr);
            (void)p.takePendingHostUpdates();
            if (round % 200 == 0 && !P::captureBusy(p))
                P::handOverCapture(p,
                                   {{0.0, C4, 100, 0, true}, {0.25, E4, 90, 0, true}, {0.5, C4, 0, 0, false}},
                                   1.0, 120.0, round % 400 == 0);
            std::this_thread::yield();
        }));

        for (std::thread& t : threads)
            t.join();
        P::announce(p, nullptr);
        // The processor is destroyed here with whatever job is running: it must finish and free.
    }
    EXPECT_EQ(unreadableViews.load(), 0);
    EXPECT_GT(stateRounds.load(), 100);
    EXPECT_GT(pollRounds.load(), 10);
    EXPECT_GT(automationRounds.load(), 100);
    EXPECT_GT(audioRounds.load(), 100);
    EXPECT_GT(setsRead.load(), 0);
}

// Publication alone, as fast as the worker can go, against an audio thread that keeps announcing.
TEST(ProcessorConcurrency, PublicationNeverFreesTheAnnouncedSet) {
    std::atomic<long> generateRounds{0}, audioRounds{0};
    AssistantProcessor p;
    p.setState("notes", formatNotesText(phraseNumber(1)).c_str());
    const auto end = Clock::now() + kRunTime;
    std::thread host = repeat(generateRounds, end, [&](long round) {
        p.setParameterValue(kSeed, static_cast<float>(round % 9000));
        p.setState("generate", "");
        // A fixed pause is the point: a host that asks again and again, leaving the worker room
        // to publish between requests.
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    });
    std::thread audio = repeat(audioRounds, end, [&](long) {
        const ProposalSet* set = P::announceCurrentSet(p);
        if (set != nullptr) {
            // Reading through the set twice, with a pause between, while the worker publishes.
            const std::size_t notes = set->phrases[1].notes.size();
            std::this_thread::yield();
            EXPECT_EQ(set->phrases[1].notes.size(), notes);
            EXPECT_EQ(set->events[1].size(), 2 * notes);
        }
    });
    host.join();
    audio.join();
    P::announce(p, nullptr);
    EXPECT_LE(P::retiredCount(p), 1u);
    EXPECT_GT(generateRounds.load(), 10);
}

} // namespace
} // namespace brinmoor

// SPDX-License-Identifier: ISC
#include "AssistantProcessor.h"
#include "AtomicFileWrite.h"
#include "CliOptions.h"
#include "Commands.h"
#include "ProposalOptions.h"
#include "RealtimeHost.h"
#include "StateTexts.h"
#include "UserError.h"
#include "WavFile.h"

#include <chrono>
#include <ostream>
#include <thread>

namespace brinmoor::cli {

namespace {

const std::string kRenderUsage =
    std::string("uso: brinmoor render ARCHIVO.mid --out ARCHIVO.wav [--variant V] [opciones]\n"
                "  La escucha del plug-in con su sintetizador guia: el original (--variant 0) o una\n"
                "  propuesta (1 CERCANA, 2 ALTERNATIVA, 3 EXPLORAR) con las opciones de propose.\n"
                "  --variant V      0..3 (0)\n") +
    proposalUsage() +
    "  --sound N        0 Piano guia, 1 Pluck, 2 Seno suave (0)\n"
    "  --level DB       -36..0 dB (-12)\n"
    "  --rate HZ        frecuencia de muestreo, 22050..192000 (48000)\n";

// The host of an offline render: no MIDI input, no transport, nothing to report to.
class OfflineHost final : public RealtimeHost {
  public:
    explicit OfflineHost(double rate) : rate(rate) {}
    double sampleRate() const override { return rate; }
    HostTimePosition timePosition() const override { return {}; }
    uint32_t midiEventCount() const override { return 0; }
    HostMidiEvent midiEvent(uint32_t) const override { return {}; }
    bool requestParameterValueChange(uint32_t, float) override { return true; }

  private:
    double rate;
};

constexpr uint32_t kBlock = 256;

// Waits for the worker to reach `wanted`; false with the product's message when the job failed.
bool waitForStatus(AssistantProcessor& processor, int wanted, std::string& message) {
    for (;;) {
        const int status = int(processor.getParameterValue(kStatus));
        if (status == wanted) return true;
        if (status == kStatusFailed) {
            message = parseInfoText(processor.infoText()).fields.message;
            if (!message.empty() && message.front() == ' ') message.erase(0, 1);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// What the command line asks for, read and checked before anything is imported.
struct RenderRequest {
    ParsedArguments parsed;
    ProposalChoices choices;
    double rate = 48000.0;
    int variant = 0;
};

// Throws UsageError with the product's message for a missing or malformed option.
RenderRequest readRenderRequest(const std::vector<std::string>& args) {
    RenderRequest request;
    std::vector<std::string> valued = kProposalOptions;
    valued.insert(valued.end(), {"out", "variant", "sound", "level", "rate"});
    std::vector<std::string> flags = kProposalFlags;
    flags.push_back("help");
    request.parsed = parseArguments(args, valued, flags);
    const ParsedArguments& parsed = request.parsed;
    if (parsed.has("help")) return request;
    if (parsed.positional.size() != 1) throw UsageError("Indica un archivo .mid.");
    if (!parsed.has("out") || parsed.get("out")->empty())
        throw UsageError("Indica el archivo .wav de salida con --out.");
    for (const char* name : {"sound", "level"})
        if (auto v = parsed.get(name)) parseNumber(name, *v);
    if (auto v = parsed.get("rate")) {
        request.rate = parseNumber("rate", *v);
        if (request.rate < 22050 || request.rate > 192000)
            throw UsageError("Valor no valido para --rate: " + *v);
    }
    if (auto v = parsed.get("variant")) {
        if (*v != "0" && *v != "1" && *v != "2" && *v != "3")
            throw UsageError("Valor no valido para --variant: " + *v);
        request.variant = std::stoi(*v);
    }
    request.choices = readProposalChoices(parsed);
    return request;
}

// The plug-in itself imports the file, takes the settings and locks as the editor hands them over
// and builds the proposals. Returns an exit code other than kExitOk when it refused.
int prepareProcessor(AssistantProcessor& processor, const RenderRequest& request, const std::string& source,
                     std::ostream& err) {
    std::string message;
    processor.setState("source", source.c_str());
    if (!waitForStatus(processor, kStatusKeySuggested, message)) {
        err << message << "\n";
        return kExitRefused;
    }
    try {
        checkLocks(request.choices, parseNotesText(processor.getState("notes")).notes.size());
    } catch (const UsageError& e) {
        err << e.what() << "\n" << kRenderUsage;
        return kExitUsage;
    }
    for (const auto& [index, value] : request.choices.parameters)
        processor.setParameterValue(index, float(value));
    for (uint32_t id : request.choices.locks)
        processor.setState("action", ("lock:" + std::to_string(id)).c_str());
    if (request.variant != 0) {
        // A proposal plays only once it was built with the current settings.
        processor.setState("generate", "");
        if (!waitForStatus(processor, kStatusProposalsReady, message)) {
            err << message << "\n";
            return kExitRefused;
        }
    }
    const std::pair<const char*, ParameterIndex> listening[] = {{"sound", kSound}, {"level", kLevel}};
    for (const auto& [name, index] : listening)
        if (auto v = request.parsed.get(name))
            processor.setParameterValue(index, float(parseNumber(name, *v)));
    processor.setParameterValue(kLoop, 0.0f);
    processor.setParameterValue(kVariation, float(request.variant));
    return kExitOk;
}

// Plays the chosen variant once through the preview, block by block as a host would, and returns
// the interleaved stereo samples, with the released voices' tail.
std::vector<float> playPreview(AssistantProcessor& processor, double rate) {
    OfflineHost host(rate);
    processor.activate(rate);
    processor.setParameterValue(kPlay, 1.0f);

    std::vector<float> left(kBlock), right(kBlock), samples;
    float* outputs[2] = {left.data(), right.data()};
    const std::size_t tailBlocks = std::size_t(2.0 * rate / kBlock); // lets the released voices ring out
    std::size_t quietBlocks = 0;
    bool ended = false;
    while (!ended || quietBlocks < tailBlocks) {
        processor.run(outputs, kBlock, host);
        for (uint32_t i = 0; i < kBlock; ++i) {
            samples.push_back(left[i]);
            samples.push_back(right[i]);
        }
        if (processor.getParameterValue(kPlay) < 0.5f) ended = true;
        if (ended)
            quietBlocks = processor.getParameterValue(kOutPeak) <= -90.0f ? tailBlocks : quietBlocks + 1;
    }
    return samples;
}

} // namespace

int runRender(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    RenderRequest request;
    try {
        request = readRenderRequest(args);
    } catch (const UsageError& e) {
        err << e.what() << "\n" << kRenderUsage;
        return kExitUsage;
    }
    if (request.parsed.has("help")) {
        out << kRenderUsage;
        return kExitOk;
    }

    std::string source, destination;
    if (!inputAndOutput(request.parsed, source, destination, err)) return kExitRefused;

    AssistantProcessor processor;
    if (const int refused = prepareProcessor(processor, request, source, err); refused != kExitOk)
        return refused;
    const std::vector<float> samples = playPreview(processor, request.rate);

    try {
        writeFileAtomically(destination, buildWavFileBytes(samples, uint32_t(request.rate)));
    } catch (const UserError& e) {
        err << e.what() << "\n";
        return kExitRefused;
    }
    out << "Escucha: " << destination << " (" << samples.size() / 2 / request.rate << " s)\n";
    return kExitOk;
}

} // namespace brinmoor::cli

// SPDX-License-Identifier: ISC
#include "AtomicFileWrite.h"

#include "FileSystem.h"
#include "UserError.h"

#include <atomic>
#include <chrono>

namespace brinmoor {

namespace {

// Clock readings, made strictly increasing: two attempts never share a temporary name even when
// the clock is coarser than the time between them.
uint64_t nextStamp() {
    // Shared by every call and thread, so stamps increase across concurrent exports too.
    static std::atomic<uint64_t> last{0};
    const auto now = static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                               std::chrono::steady_clock::now().time_since_epoch())
                                               .count());
    uint64_t previous = last.load();
    uint64_t stamp;
    do {
        // If the clock has not passed the last stamp, the stamp is one above it: last 1000 and now
        // 1000 give 1001. A failed compare_exchange_weak reloads `previous` with the newer stamp,
        // so the choice is made again against it.
        stamp = now > previous ? now : previous + 1;
    } while (!last.compare_exchange_weak(previous, stamp));
    return stamp;
}

} // namespace

std::string temporaryPathFor(const std::string& path) {
    return path + ".brinmoor-" + std::to_string(nextStamp()) + ".tmp";
}

void writeFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes) {
    // Checked before any temporary file is created.
    if (path.empty()) throw UserError("Elige un archivo de destino.");
    const std::string temporary = temporaryPathFor(path);
    switch (writeNewFile(temporary, bytes.data(), bytes.size())) {
    // Nothing was created, so there is nothing to remove.
    case NewFileOutcome::notCreated:
        throw UserError("No se pudo guardar el MIDI.");
    case NewFileOutcome::incomplete:
        removeFile(temporary);
        throw UserError("No se completo la exportacion.");
    case NewFileOutcome::written:
        break;
    }
    // The destination is only touched by this rename, so any earlier failure leaves it as it was.
    if (!replaceFile(temporary, path)) {
        removeFile(temporary);
        throw UserError("No se pudo finalizar el archivo MIDI.");
    }
}

} // namespace brinmoor

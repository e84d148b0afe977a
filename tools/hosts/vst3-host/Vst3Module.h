// SPDX-License-Identifier: ISC
#pragma once

// A VST3 module loaded the way hosts load it: dlopen, ModuleEntry, GetPluginFactory; then the
// factory's own description and the classes it offers.

#include "HostObjects.h"

#include <string>
#include <vector>

namespace brinmoor::vst3 {

struct FactoryInfo {
    std::string vendor;
    std::string url;
    std::string email;
    int32_t flags = 0;
};

struct ClassInfo {
    std::vector<uint8_t> classId; // 16 bytes
    std::string category;         // "Audio Module Class", "Component Controller Class", ...
    std::string name;
    std::string subCategories; // from the second factory interface, "" when not offered
    std::string vendor;
    std::string version;
    std::string sdkVersion;
    uint32_t classFlags = 0;
    int32_t cardinality = 0;
};

class Vst3Module {
  public:
    // Loads the module: `path` is the bundle folder (…/Name.vst3) or the shared library inside it.
    // Throws std::runtime_error with the reason when it cannot be loaded.
    explicit Vst3Module(const std::string& path);
    ~Vst3Module();
    Vst3Module(const Vst3Module&) = delete;
    Vst3Module& operator=(const Vst3Module&) = delete;

    const std::string& libraryPath() const { return libraryPath_; }
    const FactoryInfo& factoryInfo() const { return factoryInfo_; }
    const std::vector<ClassInfo>& classes() const { return classes_; }
    // The first class of the given category, or null.
    const ClassInfo* findClass(const std::string& category) const;

    v3_plugin_factory** factory() { return factory_; }
    HostApplication& hostApplication() { return hostApplication_; }

  private:
    void unload();

    std::string libraryPath_;
    void* library_ = nullptr;
    bool entered_ = false;
    v3_plugin_factory** factory_ = nullptr;
    HostApplication hostApplication_;
    FactoryInfo factoryInfo_;
    std::vector<ClassInfo> classes_;
};

// The shared library inside a bundle for this machine, or `path` itself when it is a file.
std::string moduleLibraryPath(const std::string& path);

} // namespace brinmoor::vst3

// SPDX-License-Identifier: ISC
#include "Vst3Module.h"

#include <dlfcn.h>
#include <filesystem>
#include <stdexcept>

namespace brinmoor::vst3 {

namespace {

// Fixed-size text fields in VST3 info structs need not be terminated when full. Stopping at
// `capacity` keeps the copy inside the array.
std::string fixedText(const char* text, size_t capacity) {
    size_t n = 0;
    while (n < capacity && text[n] != '\0')
        ++n;
    return std::string(text, n);
}

} // namespace

// A directory maps to Contents/x86_64-linux/<name>.so inside it, where <name> is the folder name
// without its extension. For example, "/p/Foo.vst3/" has an empty filename because of the trailing
// slash, so the parent's filename "Foo.vst3" is used, giving
// "/p/Foo.vst3/Contents/x86_64-linux/Foo.so". Any non-directory path, even a missing one, is
// returned unchanged and fails later in dlopen.
std::string moduleLibraryPath(const std::string& path) {
    namespace fs = std::filesystem;
    const fs::path p(path);
    if (!fs::is_directory(p)) return path;
    std::string stem = p.filename().string();
    if (stem.empty()) stem = p.parent_path().filename().string();
    const std::string name = fs::path(stem).stem().string();
    return (p / "Contents" / "x86_64-linux" / (name + ".so")).string();
}

// Each failure below throws only after undoing the earlier steps, because the destructor does not
// run for a constructor that throws.
Vst3Module::Vst3Module(const std::string& path) : libraryPath_(moduleLibraryPath(path)) {
    library_ = dlopen(libraryPath_.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library_ == nullptr) throw std::runtime_error("cannot load " + libraryPath_ + ": " + dlerror());

    using EntryFunction = bool (*)(void*);
    // GetPluginFactory as modules define it (DPF: const void* GetPluginFactory(void)); calling it
    // through another function type is undefined behaviour.
    using FactoryFunction = const void* (*)();
    // ModuleEntry is optional. Without it, entered_ stays false and unload skips ModuleExit. If
    // ModuleEntry returns false, the library is closed directly, without calling ModuleExit.
    if (auto entry = reinterpret_cast<EntryFunction>(dlsym(library_, "ModuleEntry"))) {
        if (!entry(library_)) {
            dlclose(library_);
            throw std::runtime_error("ModuleEntry of " + libraryPath_ + " failed");
        }
        entered_ = true;
    }
    auto getFactory = reinterpret_cast<FactoryFunction>(dlsym(library_, "GetPluginFactory"));
    factory_ =
        getFactory != nullptr ? static_cast<v3_plugin_factory**>(const_cast<void*>(getFactory())) : nullptr;
    if (factory_ == nullptr) {
        // Calls unload rather than dlclose so that ModuleExit runs when ModuleEntry succeeded.
        unload();
        throw std::runtime_error(libraryPath_ + " exports no VST3 plug-in factory");
    }

    v3_factory_info info{};
    // If the factory cannot describe itself, factoryInfo_ keeps empty strings and flags of 0.
    if (v3_cpp_obj(factory_)->get_factory_info(factory_, &info) == V3_OK)
        factoryInfo_ = {fixedText(info.vendor, sizeof info.vendor), fixedText(info.url, sizeof info.url),
                        fixedText(info.email, sizeof info.email), info.flags};

    // Hosts hand their application to factories that offer the third interface.
    v3_plugin_factory_3** factory3 = nullptr;
    // The queried interface holds its own reference, so it is released as soon as the host context
    // has been handed over.
    if (v3_cpp_obj_query_interface(factory_, v3_plugin_factory_3_iid, &factory3) == V3_OK &&
        factory3 != nullptr) {
        v3_cpp_obj(factory3)->set_host_context(factory3, hostApplication_.handle());
        release(factory3);
    }
    v3_plugin_factory_2** factory2 = nullptr;
    // factory2 is reset to null when the query fails. The checks below and the final release (a
    // no-op on null) then work whether or not the second interface exists.
    if (v3_cpp_obj_query_interface(factory_, v3_plugin_factory_2_iid, &factory2) != V3_OK) factory2 = nullptr;

    const int32_t count = v3_cpp_obj(factory_)->num_classes(factory_);
    for (int32_t i = 0; i < count; ++i) {
        ClassInfo c;
        v3_class_info base{};
        // Classes whose info cannot be read are skipped, so classes_ may hold fewer entries than
        // num_classes reports.
        if (v3_cpp_obj(factory_)->get_class_info(factory_, i, &base) != V3_OK) continue;
        c.classId.assign(base.class_id, base.class_id + 16);
        c.category = fixedText(base.category, sizeof base.category);
        c.name = fixedText(base.name, sizeof base.name);
        c.cardinality = base.cardinality;
        v3_class_info_2 more{};
        // Extended info is read by the same index. When it is unavailable, the extra fields stay
        // empty and classFlags stays 0.
        if (factory2 != nullptr && v3_cpp_obj(factory2)->get_class_info_2(factory2, i, &more) == V3_OK) {
            c.subCategories = fixedText(more.sub_categories, sizeof more.sub_categories);
            c.vendor = fixedText(more.vendor, sizeof more.vendor);
            c.version = fixedText(more.version, sizeof more.version);
            c.sdkVersion = fixedText(more.sdk_version, sizeof more.sdk_version);
            c.classFlags = more.class_flags;
        }
        classes_.push_back(std::move(c));
    }
    release(factory2);
}

Vst3Module::~Vst3Module() {
    unload();
}

// Shared by the destructor and the constructor's failure path. The factory is released before
// ModuleExit and dlclose, while the library's code is still loaded. Both pointers end up null, so
// a second call does nothing.
void Vst3Module::unload() {
    release(factory_);
    if (library_ != nullptr) {
        using ExitFunction = bool (*)();
        if (entered_)
            if (auto leave = reinterpret_cast<ExitFunction>(dlsym(library_, "ModuleExit"))) leave();
        dlclose(library_);
        library_ = nullptr;
    }
}

// Linear search in factory order; when several classes share a category, the first one wins.
const ClassInfo* Vst3Module::findClass(const std::string& category) const {
    for (const ClassInfo& c : classes_)
        if (c.category == category) return &c;
    return nullptr;
}

} // namespace brinmoor::vst3

// Loading the kernel libraries from the plug-in's own folder, looking up their function lists,
// and the process-wide module list that is never unloaded under a running kernel.

#include "img_pipe/modules.h"

#include <dlfcn.h>

#include <utility>

namespace img_pipe {

dll_module::dll_module(const std::string& full_path)
    : handle_(dlopen(full_path.c_str(), RTLD_LAZY)) {}

dll_module::~dll_module() {
    close();
}

dll_module::dll_module(dll_module&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)) {}

dll_module& dll_module::operator=(dll_module&& other) noexcept {
    if (this != &other) {
        close();
        handle_ = std::exchange(other.handle_, nullptr);
    }
    return *this;
}

dll_module dll_module::open(const std::string& folder, const char* file_name) {
    return dll_module(folder + file_name);
}

void* dll_module::get_func_address(const char* name) const noexcept {
    return handle_ != nullptr ? dlsym(handle_, name) : nullptr;
}

void dll_module::close() noexcept {
    if (handle_ != nullptr) {
        dlclose(handle_);
        handle_ = nullptr;
    }
}

std::string get_directory_of_dlmodule_by_symbol_address(const void* address) {
    Dl_info info{};
    if (dladdr(address, &info) == 0 || info.dli_fname == nullptr) {
        return {};
    }
    const std::string path = info.dli_fname;
    const auto pos = path.find_last_of("/\\");
    if (pos == std::string::npos || pos == 0) {
        return {};
    }
    return path.substr(0, pos + 1);
}

void img_pipe_module_list::load_shared_modules(unsigned features, const char* folder) {
    std::lock_guard lock(mutex_);
    if (!modules_.empty()) {
        return;
    }

    std::string directory;
    if (folder != nullptr && *folder != '\0') {
        directory = folder;
        if (directory.back() != '/') {
            directory += '/';
        }
    } else {
        // The address of code in this file, not of the list: the list lives on the heap, where
        // the loader knows no file.
        directory = get_directory_of_dlmodule_by_symbol_address(
            reinterpret_cast<const void*>(&get_directory_of_dlmodule_by_symbol_address));
    }

    // Libraries come only from a known folder: an empty one would let the loader search its
    // path for them.
    if (!directory.empty()) {
        for (const auto& row : dll_list) {
            if ((features & row.feature_mask) != row.feature_mask) {
                continue;
            }
            auto module = dll_module::open(directory, row.file_name);
            if (!module.is_loaded()) {
                continue;
            }
            auto* entry_point = module.get_func_address(img::dll_export::entry_point_symbol);
            if (entry_point == nullptr) {
                continue; // closed by module's destructor
            }
            modules_.push_back(
                {std::move(module), row,
                 reinterpret_cast<img::dll_export::get_function_address_fn>(entry_point)});
        }
    }

    modules_.push_back({dll_module{},
                        {img::cpu::cpu_sse41, nullptr},
                        &img::dll_export::sse4_1::get_function_address});
    modules_.push_back(
        {dll_module{}, {img::cpu::cpu_base, nullptr}, &img::dll_export::c::get_function_address});
}

void img_pipe_module_list::unload() {
    std::lock_guard lock(mutex_);
    modules_.clear();
}

std::array<void*, img_pipe_module_list::max_modules>
img_pipe_module_list::fetch_func_list(const char* name) const {
    std::array<void*, max_modules> result{};
    std::lock_guard lock(mutex_);
    std::size_t n = 0;
    for (const auto& module : modules_) {
        if (n == result.size()) {
            break;
        }
        if (auto* address = module.get_function_address(name)) {
            result[n++] = address;
        }
    }
    return result;
}

std::vector<const char*> img_pipe_module_list::module_file_names() const {
    std::lock_guard lock(mutex_);
    std::vector<const char*> names;
    for (const auto& module : modules_) {
        names.push_back(module.entry.file_name);
    }
    return names;
}

namespace modules {

img_pipe_module_list& loaded_modules() {
    // Never destroyed: the destructors of static objects run at exit() while the work pool's
    // threads and the streaming threads may still be inside a kernel library, and closing the
    // libraries under them crashes the process. The libraries go with the process.
    static auto* list = new img_pipe_module_list;
    return *list;
}

void load(unsigned features, const char* folder) {
    loaded_modules().load_shared_modules(features, folder);
}

void unload() {
    loaded_modules().unload();
}

std::array<void*, img_pipe_module_list::max_modules> fetch_func_list(const char* name) {
    return loaded_modules().fetch_func_list(name);
}

} // namespace modules

} // namespace img_pipe

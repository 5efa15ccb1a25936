#pragma once

// Kernel modules: the kernel libraries loaded from the plug-in's own folder and the two
// built-in modules, in the order the dispatch table asks them.

#include "img/cpu_features.h"
#include "img/dll_export.h"

#include <array>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace img_pipe {

// Owns one handle of the dynamic loader (null when nothing is loaded). Move-only.
class dll_module {
public:
    dll_module() noexcept = default;
    // Opens the file at full_path with lazy binding.
    explicit dll_module(const std::string& full_path);
    ~dll_module();

    dll_module(dll_module&& other) noexcept;
    dll_module& operator=(dll_module&& other) noexcept;
    dll_module(const dll_module&) = delete;
    dll_module& operator=(const dll_module&) = delete;

    // Opens folder + file_name.
    static dll_module open(const std::string& folder, const char* file_name);

    bool is_loaded() const noexcept { return handle_ != nullptr; }
    void* get_func_address(const char* name) const noexcept;
    void close() noexcept;

private:
    void* handle_ = nullptr;
};

// Folder (with its trailing "/") of the loaded file that holds address; empty when unknown.
std::string get_directory_of_dlmodule_by_symbol_address(const void* address);

struct dll_list_entry {
    std::uint32_t feature_mask = 0;  // every one of these features is needed
    const char* file_name = nullptr; // null for a built-in module
};

class img_pipe_module_list {
public:
    struct module_entry {
        dll_module module; // null for a built-in module
        dll_list_entry entry;
        img::dll_export::get_function_address_fn get_function_address = nullptr;
    };

    // The kernel libraries, fastest first. The AVX2 library's kernels also use FMA.
    static constexpr std::array<dll_list_entry, 2> dll_list{{
        {img::cpu::cpu_avx2 | img::cpu::cpu_fma, "libvarnis_img_filter_dll_avx2.so"},
        {img::cpu::cpu_avx, "libvarnis_img_filter_dll_avx1.so"},
    }};

    static constexpr std::size_t max_modules = 8;

    img_pipe_module_list() = default;
    img_pipe_module_list(const img_pipe_module_list&) = delete;
    img_pipe_module_list& operator=(const img_pipe_module_list&) = delete;

    // Loads once: the libraries whose features are all in features, from folder (or, when
    // folder is null or empty, from the folder of the file that holds this code; when that
    // cannot be found no library is loaded), then the SSE4.1 and the portable module. Later
    // calls change nothing.
    void load_shared_modules(unsigned features, const char* folder);

    // Closes the libraries and empties the list.
    void unload();

    // The non-null answers of the modules' entry points to name, in module order.
    std::array<void*, max_modules> fetch_func_list(const char* name) const;

    // File names of the modules in order; null for a built-in module.
    std::vector<const char*> module_file_names() const;

private:
    mutable std::mutex mutex_; // guards modules_
    std::vector<module_entry> modules_;
};

namespace modules {

// The process's module list.
img_pipe_module_list& loaded_modules();

void load(unsigned features, const char* folder);
void unload();
std::array<void*, img_pipe_module_list::max_modules> fetch_func_list(const char* name);

} // namespace modules

} // namespace img_pipe

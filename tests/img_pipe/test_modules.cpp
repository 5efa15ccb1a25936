// Kernel modules: loading the kernel libraries from a folder, their entry points, the dispatch
// table's choice of module, and the libraries kept loaded through exit().

#include "img/img_helper.h"
#include "img_pipe/dispatch.h"
#include "img_pipe/modules.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>

#include <string>
#include <vector>

namespace {

using img::fourcc;
using img_pipe::dispatch_table;
using img_pipe::img_pipe_module_list;
using img_pipe::kernel_step;

// Holds the test libraries, each of which has the entry point.
const std::string good_dir = std::string(TEST_KERNEL_MODULE_DIR) + "/good";
// Holds libraries that the loader must skip, because they have no entry point (see
// LibraryWithoutEntryPointIsSkippedAndClosed).
const std::string no_entry_dir = std::string(TEST_KERNEL_MODULE_DIR) + "/no_entry";

// Every bit from 0x1 to 0x40 set.
constexpr unsigned avx2_cpu = 0x1 | 0x2 | 0x4 | 0x8 | 0x10 | 0x20 | 0x40;

// A null file name stands for a module built into the pipeline and is shown as "builtin".
std::vector<std::string> names(const img_pipe_module_list& list) {
    std::vector<std::string> out;
    for (const char* name : list.module_file_names()) {
        out.emplace_back(name != nullptr ? name : "builtin");
    }
    return out;
}

// Adds the modules in the list's order and stops at the first module that does not answer with a
// func_list getter.
dispatch_table table_of(const img_pipe_module_list& list) {
    dispatch_table table;
    for (void* address : list.fetch_func_list("get_func_list")) {
        if (address == nullptr) {
            break;
        }
        table.add_module(reinterpret_cast<img::dll_export::get_func_list_fn>(address)());
    }
    return table;
}

// The mark the kernel of a lookup writes into a one-byte destination (0 when there is none).
int mark_of(const dispatch_table& table, unsigned features, int width) {
    const auto type = img::make_img_type(fourcc::RAW1, {width, 1});
    // The lookup decides which module supplies the kernel; the mark written below identifies it.
    auto kernel = table.lookup<kernel_step::image_transform>(features, type, type);
    if (kernel == nullptr) {
        return 0;
    }
    // Both buffers start zeroed, so a kernel that writes nothing also reads as 0.
    std::vector<std::uint8_t> dst(static_cast<std::size_t>(width), 0),
        src(static_cast<std::size_t>(width), 0);
    kernel(img::make_img_desc_from_linear_memory(type, dst.data()),
           img::make_img_desc_from_linear_memory(type, src.data()));
    return dst[0];
}

// Loaded libraries come before the two built-in modules. With features 0xF neither library
// qualifies and only the built-ins remain.
TEST(ModuleList, LoadsLibrariesWhoseFeaturesAreAllPresent) {
    struct row {
        unsigned features;
        std::vector<std::string> expected;
    };
    const row rows[] = {
        {avx2_cpu,
         {"libvarnis_img_filter_dll_avx2.so", "libvarnis_img_filter_dll_avx1.so", "builtin",
          "builtin"}},
        // AVX2 without FMA: the AVX2 library's kernels use FMA, so it is not loaded.
        {avx2_cpu & ~0x40u, {"libvarnis_img_filter_dll_avx1.so", "builtin", "builtin"}},
        {0x1 | 0x10, {"libvarnis_img_filter_dll_avx1.so", "builtin", "builtin"}},
        {0xF, {"builtin", "builtin"}},
        {0x0, {"builtin", "builtin"}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.features);
        img_pipe_module_list list;
        list.load_shared_modules(r.features, good_dir.c_str());
        EXPECT_EQ(names(list), r.expected);
    }
}

TEST(ModuleList, FolderWithOrWithoutSlashOpensTheSameFiles) {
    img_pipe_module_list with_slash;
    with_slash.load_shared_modules(avx2_cpu, (good_dir + "/").c_str());
    img_pipe_module_list without_slash;
    without_slash.load_shared_modules(avx2_cpu, good_dir.c_str());
    EXPECT_EQ(names(with_slash), names(without_slash));
    // Two libraries and two built-in modules.
    EXPECT_EQ(names(with_slash).size(), 4u);
}

TEST(ModuleList, LibraryWithoutEntryPointIsSkippedAndClosed) {
    img_pipe_module_list list;
    list.load_shared_modules(avx2_cpu, no_entry_dir.c_str());
    EXPECT_EQ(names(list), (std::vector<std::string>{"builtin", "builtin"}));
    const auto path = no_entry_dir + "/libvarnis_img_filter_dll_avx2.so";
    // RTLD_NOLOAD only looks the file up among loaded objects. A null result shows the loader
    // closed the library after rejecting it.
    EXPECT_EQ(dlopen(path.c_str(), RTLD_LAZY | RTLD_NOLOAD), nullptr);
}

TEST(ModuleList, MissingFolderLoadsOnlyBuiltins) {
    img_pipe_module_list list;
    list.load_shared_modules(avx2_cpu, "/nonexistent/folder");
    EXPECT_EQ(names(list), (std::vector<std::string>{"builtin", "builtin"}));
}

TEST(ModuleList, SecondLoadChangesNothing) {
    img_pipe_module_list list;
    list.load_shared_modules(0xF, good_dir.c_str());
    // The first call with 0xF loaded only the built-ins; the second call leaves the list as it
    // was, even though more features are offered.
    list.load_shared_modules(avx2_cpu, good_dir.c_str());
    EXPECT_EQ(names(list).size(), 2u);
}

TEST(ModuleList, UnloadClosesTheLibraries) {
    const auto path = good_dir + "/libvarnis_img_filter_dll_avx1.so";
    {
        img_pipe_module_list list;
        list.load_shared_modules(0x11, good_dir.c_str());
        // The NOLOAD lookup adds a reference to the library. The dlclose below drops it again, so
        // that only the list's own reference is left when unload closes the library.
        void* handle = dlopen(path.c_str(), RTLD_LAZY | RTLD_NOLOAD);
        ASSERT_NE(handle, nullptr);
        dlclose(handle);
        list.unload();
        EXPECT_TRUE(list.module_file_names().empty());
        EXPECT_EQ(dlopen(path.c_str(), RTLD_LAZY | RTLD_NOLOAD), nullptr);
    }
}

TEST(ModuleList, EntryPointsAnswerOnlyTheListName) {
    img_pipe_module_list list;
    list.load_shared_modules(avx2_cpu, good_dir.c_str());
    const auto answers = list.fetch_func_list("get_func_list");
    for (std::size_t i = 0; i < answers.size(); ++i) {
        // The four loaded modules answer the list name; any further entries must stay null.
        EXPECT_EQ(answers[i] != nullptr, i < 4) << i;
    }
    // Near misses of the list name, the empty name and the entry point's own symbol must all be
    // refused.
    for (const char* other : {"", "get_func_lis", "get_func_list2", "GET_FUNC_LIST",
                              "varnis_img_filter_get_function_address"}) {
        for (void* address : list.fetch_func_list(other)) {
            EXPECT_EQ(address, nullptr) << '"' << other << '"';
        }
    }
}

TEST(ModuleList, DispatchTakesTheFastestModuleThatAccepts) {
    img_pipe_module_list list;
    list.load_shared_modules(avx2_cpu, good_dir.c_str());
    const auto table = table_of(list);
    EXPECT_EQ(mark_of(table, avx2_cpu, 100), 2);         // AVX2 library
    // At width 40 the AVX2 library's getter returns null, so the lookup falls through to the next
    // module.
    EXPECT_EQ(mark_of(table, avx2_cpu, 40), 1);          // too narrow for AVX2: the AVX library
    EXPECT_EQ(mark_of(table, 0x1 | 0x4 | 0x10, 100), 1); // AVX2 masked out
    EXPECT_EQ(mark_of(table, 0x1 | 0x4, 100), 0);        // built-in modules have no such kernel
}

TEST(ModuleList, DirectoryOfLoadedFile) {
    const auto path = good_dir + "/libvarnis_img_filter_dll_avx1.so";
    void* handle = dlopen(path.c_str(), RTLD_LAZY);
    ASSERT_NE(handle, nullptr);
    const void* symbol = dlsym(handle, "test_kernel_module_mark");
    ASSERT_NE(symbol, nullptr);
    // The directory is returned with a trailing slash.
    EXPECT_EQ(img_pipe::get_directory_of_dlmodule_by_symbol_address(symbol), good_dir + "/");
    dlclose(handle);

    // A symbol that lives in the test executable itself, so the call must report the executable's
    // folder.
    static int in_executable = 0;
    const auto exe_dir = img_pipe::get_directory_of_dlmodule_by_symbol_address(&in_executable);
    ASSERT_FALSE(exe_dir.empty());
    EXPECT_EQ(exe_dir.back(), '/');
    // filesystem::equivalent compares the files the paths refer to, not the text, so slashes or
    // links in either path do not matter.
    EXPECT_TRUE(std::filesystem::equivalent(exe_dir, std::string(CALIQO_BUILD_DIR) + "/tests"));
}

TEST(DllModule, MoveHandsTheHandleOver) {
    auto module = img_pipe::dll_module::open(good_dir + "/", "libvarnis_img_filter_dll_avx1.so");
    ASSERT_TRUE(module.is_loaded());
    EXPECT_NE(module.get_func_address("varnis_img_filter_get_function_address"), nullptr);
    img_pipe::dll_module moved = std::move(module);
    // A moved-from module reports not loaded and returns null addresses.
    EXPECT_FALSE(module.is_loaded()); // NOLINT(bugprone-use-after-move)
    EXPECT_TRUE(moved.is_loaded());
    EXPECT_EQ(module.get_func_address("varnis_img_filter_get_function_address"), nullptr);
    EXPECT_FALSE(img_pipe::dll_module::open(good_dir + "/", "missing.so").is_loaded());
}

// ---- dispatch table with made-up modules ----

using img::dll_export::image_transform_kernel;

void kernel_a(img::img_descriptor dst, img::img_descriptor) {
    dst.planes[0].data[0] = 'A';
}
void kernel_b(img::img_descriptor dst, img::img_descriptor) {
    dst.planes[0].data[0] = 'B';
}
void kernel_c(img::img_descriptor dst, img::img_descriptor) {
    dst.planes[0].data[0] = 'C';
}

// Accepts only destinations at least 64 pixels wide, so narrower images fall through to later
// modules.
image_transform_kernel getter_a(img::img_type dst, img::img_type) {
    return dst.dim.cx >= 64 ? &kernel_a : nullptr;
}
image_transform_kernel getter_b(img::img_type, img::img_type) {
    return &kernel_b;
}
image_transform_kernel getter_c(img::img_type, img::img_type) {
    return &kernel_c;
}

// Only the image transform slot is set; the other slots stay as func_list's default leaves them.
img::dll_export::func_list make_list(std::uint32_t mask,
                                     img::dll_export::get_image_transform_func_fn getter) {
    img::dll_export::func_list list;
    list.cpu_mask = mask;
    list.get_image_transform_func = getter;
    return list;
}

// Checked by an exit handler registered before the process's list is made, so it runs after
// the list's own destructor would have.
void exit_unless_the_kernel_library_is_loaded() {
    const auto path = good_dir + "/libvarnis_img_filter_dll_avx2.so";
    // _Exit ends the process at once with code 3, which fails the EXPECT_EXIT below.
    if (dlopen(path.c_str(), RTLD_LAZY | RTLD_NOLOAD) == nullptr) {
        std::_Exit(3);
    }
}

// exit() runs the destructors of static objects while the work pool's threads and the
// streaming threads may still run kernels: the process's libraries stay loaded through it.
TEST(ModuleList, TheProcessListKeepsItsLibrariesLoadedThroughExit) {
    // The threadsafe style runs the death test's statement in a freshly started child process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            std::atexit(&exit_unless_the_kernel_library_is_loaded);
            img_pipe::modules::load(avx2_cpu, good_dir.c_str());
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(DispatchTable, PicksModuleByFeatureMask) {
    dispatch_table table;
    table.add_module(make_list(0x20, &getter_a));
    table.add_module(make_list(0x4, &getter_b));
    table.add_module(make_list(0x1, &getter_c));
    struct row {
        unsigned features;
        int width;
        char expected;
    };
    // Modules are tried in the order they were added, and the first whose mask fits within the
    // features and whose getter accepts wins. For 0x25 at width 10, the 0x20 module fits but
    // getter_a refuses a width below 64, so the 0x4 module answers with 'B'.
    const row rows[] = {
        {0x25, 100, 'A'}, {0x25, 10, 'B'}, // the fast getter refuses a narrow image
        {0x21, 10, 'C'},                   // a mask without SSE4.1 excludes the SSE4.1 module
        {0x05, 100, 'B'}, {0x01, 100, 'C'},
        {0x24, 10, 'B'},  {0x20, 10, 0}, // without bit 0x1 the portable module is excluded
        {0x00, 100, 0},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << r.features << " " << r.width);
        EXPECT_EQ(mark_of(table, r.features, r.width), r.expected);
    }
}

TEST(DispatchTable, NullGetterLeavesTheEntryFreeAndFullListsDrop) {
    dispatch_table table;
    // The module whose getter is null takes no entry, so the SSE4.1 list becomes the first entry.
    table.add_module(make_list(0x20, nullptr));
    table.add_module(make_list(0x4, &getter_b));
    EXPECT_EQ(table.entries(kernel_step::image_transform)[0].cpu_mask, 0x4u);
    // Eight more modules are added. The checks below expect the first entry unchanged and only 0x1
    // entries after it, whatever the table's length.
    for (int i = 0; i < 8; ++i) {
        table.add_module(make_list(0x1, &getter_c));
    }
    const auto& entries = table.entries(kernel_step::image_transform);
    EXPECT_EQ(entries[0].cpu_mask, 0x4u);
    for (std::size_t i = 1; i < entries.size(); ++i) {
        EXPECT_EQ(entries[i].cpu_mask, 0x1u);
    }
    // No module supplied this step, so its first entry has no getter.
    EXPECT_EQ(table.entries(kernel_step::sharpness_denoise)[0].getter, nullptr);
}

TEST(DispatchTable, ProcessTableHoldsTheBuiltinModulesLast) {
    // The test executable's folder has no kernel libraries, so the process loads only the
    // built-in modules: SSE4.1 first, then portable.
    const auto& table = img_pipe::fetch_actual_func_list();
    const auto& entries = table.entries(kernel_step::image_transform);
    EXPECT_EQ(entries[0].cpu_mask, 0x4u);
    EXPECT_EQ(entries[1].cpu_mask, 0x1u);
    // The built-ins fill exactly the first two entries; the third is empty.
    EXPECT_EQ(entries[2].getter, nullptr);
    EXPECT_EQ(&table, &img_pipe::fetch_actual_func_list());
    // A fourcc no module knows gets no kernel.
    const auto odd = img::make_img_type(img::make_fourcc("ABCD"), {64, 64});
    EXPECT_EQ(img_pipe::lookup_kernel<kernel_step::image_transform>(
                  img_pipe::effective_cpu_features(0), odd, odd),
              nullptr);
    EXPECT_EQ(img_pipe::effective_cpu_features(0x5), 0x5u);
}

} // namespace

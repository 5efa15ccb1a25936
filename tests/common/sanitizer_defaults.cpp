// Defaults of the AddressSanitizer builds, linked into every test executable and into the
// program itself (the whole-program tests run it as a child process, which must judge leaks by
// the same rules as the test that started it).
#if defined(__SANITIZE_ADDRESS__)

#include <cstdlib>

#include <dlfcn.h>

// Allocations that system libraries make while they are loaded (GLib's module initialisers,
// GStreamer plug-ins scanned in-process) are not leaks of ours, and neither are GLib's interned
// strings and quarks, which live for the process by design (plug-in registration in the test
// process makes many; which of them are still reachable when the leak check runs depends on
// timing).
extern "C" const char* __lsan_default_suppressions() {
    // Qt's offscreen platform plug-in never frees its screen and cursor.
    return "leak:_dl_init\nleak:libfontconfig.so\nleak:OpenNI2\nleak:libqoffscreen.so\n"
           "leak:g_quark_from_string\nleak:g_quark_from_static_string\n"
           "leak:g_intern_string\nleak:g_intern_static_string\n"
           // Mesa's software renderer keeps small driver allocations for the process.
           "leak:swrast_dri.so\n"
           // The GLX client library keeps the strings GLEW's start-up asks the X server for
           // with the display, which Qt's X11 platform leaves open at exit.
           "leak:glxewInit\n"
           // libx265 does not free the buffers of its sample-adaptive offset filter when
           // FFmpeg closes the encoder.
           "leak:libx265.so\n"
           // Qt's session-bus connection on X11 lives for the process.
           "leak:libdbus-1.so\n";
}

// Full stacks for allocations, so the suppressions above see where the allocations of libraries
// built without frame pointers (GLib, Mesa) come from. The slow unwinder deadlocks inside
// llvmpipe's code generator, so these builds draw with Mesa's softpipe (see below).
extern "C" const char* __asan_default_options() {
    return "fast_unwind_on_malloc=0";
}

namespace {

const bool sanitizer_environment_set = [] {
    // Mesa's renderer without a code generator: OpenGL 3.3 like llvmpipe, slower, and safe to
    // unwind through. Children (the program under test) inherit it.
    setenv("GALLIUM_DRIVER", "softpipe", 0);
    // Mesa unloads its driver before the leak check runs, which leaves the driver's own
    // allocations without a module name to suppress them by; holding it loaded keeps the name.
    dlopen("/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", RTLD_NOW | RTLD_NODELETE);
    return true;
}();

} // namespace

#endif

// The program as a process on the stand-in's camera: overlay scripts that would hang the window or
// end the process, and the end of the process through exit() from a library (Qt losing its X
// server) while the camera streams.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "helper/folders.h"
#include "program_process.h"
#include "temp_folder.h"
#include "xvfb_server.h"

namespace {

using namespace program_test;

// Writes the scripts into the scripts folder and enables them for the camera.
void install_scripts(const std::filesystem::path& settings,
                     const std::vector<std::pair<std::string, std::string>>& scripts) {
    std::filesystem::create_directories(settings / "scripts");
    nlohmann::json overlays = nlohmann::json::object();
    for (const auto& [name, source] : scripts) {
        helper::save_text_file(settings / "scripts" / (name + ".lua"), source);
        overlays[name] = {{"enabled", true}};
    }
    helper::save_text_file(settings / (camera + "_overlays.json"),
                           nlohmann::json{{"overlays", overlays}}.dump(4));
}

// The number a script wrote into the file, 0 before it wrote one.
int frames_in(const std::filesystem::path& file) {
    if (!std::filesystem::exists(file)) {
        return 0;
    }
    try {
        return std::stoi(helper::load_text_file(file));
    } catch (const std::exception&) {
        return 0;
    }
}

// What a sanitizer build prints when it finds a fault.
bool sanitizer_report(const std::string& output) {
    return output.find("ERROR: AddressSanitizer") != std::string::npos ||
           output.find("ERROR: LeakSanitizer") != std::string::npos ||
           output.find("runtime error:") != std::string::npos;
}

// The first lines of each script are the reproducer's; the counting lines show how often the
// program asked it to draw.
std::string counting_script(const std::string& name, const std::string& render_body) {
    return "local function f(x) return x + 1 end\n"
           "local frames = 0\n"
           "function onLoad() end\n"
           "function onInitialize() end\n"
           "function onRender()\n"
           "  frames = frames + 1\n"
           "  local file = io.open(os.getenv('HOME') .. '/" +
           name +
           ".frames', 'w')\n"
           "  file:write(tostring(frames))\n"
           "  file:close()\n"
           "  " +
           render_body +
           "\n"
           "end\n"
           "function onClose() end\n";
}

int occurrences(const std::string& text, const std::string& part) {
    int count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

// Starts the program with the script enabled and waits until it has drawn at least `frames`
// times; the number it reached.
int run_until_frames(ProgramProcess& program, const std::filesystem::path& output,
                     const std::filesystem::path& counter, int frames) {
    if (!wait_for_text(output, "Device opened: " + camera, 600s)) {
        return 0;
    }
    // The script rewrites the file at every frame: a second read can catch it truncated, so the
    // number returned is the one the loop saw.
    const auto deadline = std::chrono::steady_clock::now() + 600s;
    int seen = frames_in(counter);
    while (std::chrono::steady_clock::now() < deadline && seen < frames) {
        std::this_thread::sleep_for(200ms);
        seen = std::max(seen, frames_in(counter));
    }
    return seen;
}

// Starts the program in `home`, waits until the script counting into `<counter>.frames` has
// drawn `frames` times, then ends the program as the desktop does at log-out (SIGTERM). `text`
// gets what the program printed; fails where the window stopped drawing or the program did not
// end with status 0.
void run_and_terminate(const TempFolder& home, const std::string& counter, int frames,
                       std::string& text) {
    const auto output = home.path() / "output.txt";
    ProgramProcess program(home.path(), output);
    ASSERT_TRUE(program.started());
    EXPECT_GE(run_until_frames(program, output, home.path() / (counter + ".frames"), frames),
              frames)
        << program.output();
    program.signal(SIGTERM);
    const std::optional<int> status = program.wait(600s);
    text = program.output();
    ASSERT_TRUE(status.has_value()) << "ended by a signal or not at all\n" << text;
    EXPECT_EQ(*status, 0) << text;
}

TEST(ProgramScripts, AScriptThatHangsOrEndsTheProcessLeavesTheWindowDrawingAndClosingNormally) {
    struct Case {
        std::string render_body;
        std::string logged; // what the log must say about the script
    };
    const std::vector<Case> cases{
        {"local n = 0 while true do n = f(n) end", "lua script timeout."},
        {"debug.sethook(nil) while true do end",
         "debug.sethook is not available to overlay scripts"},
        {"os.exit(3)", "os.exit is not available to overlay scripts: close the program instead."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.render_body);
        TempFolder home;
        const auto settings = settings_folder(home);
        write_configuration(settings);
        install_scripts(settings, {{"script", counting_script("script", c.render_body)}});
        // The window goes on asking the script to draw, frame after frame.
        std::string text;
        ASSERT_NO_FATAL_FAILURE(run_and_terminate(home, "script", 10, text));
        EXPECT_FALSE(sanitizer_report(text)) << text;
        EXPECT_NE(text.find(c.logged), std::string::npos) << text;
        // Logged once per text, not at every frame: the time-out may name the line of the loop
        // or of the function it calls.
        EXPECT_LE(occurrences(text, c.logged), 2) << text;
        EXPECT_NE(text.find("Application ended with retuncode 0"), std::string::npos) << text;
        // Closed the way the close button closes: the window and the open camera are saved.
        EXPECT_TRUE(std::filesystem::exists(settings / "window_settings.json"));
        const auto configuration =
            nlohmann::json::parse(helper::load_text_file(settings / "configuration.json"));
        EXPECT_EQ(configuration.at("application-settings").at("devices").size(), 1u);
    }
}

// A script that does not compile and one that fails at every frame, beside one that draws: the
// log names the broken script with the line of its fault, and an error that repeats at every
// frame is logged once, not thirty times a second.
TEST(ProgramScripts, AScriptErrorIsLoggedWithItsPlaceOnceNotAtEveryFrame) {
    TempFolder home;
    const auto settings = settings_folder(home);
    write_configuration(settings);
    install_scripts(settings, {{"counter", counting_script("counter", "")},
                               {"broken", "function onRender()\n  local = 1\nend\n"},
                               {"failing", "function onRender() error('the pen ran dry') end\n"}});
    std::string text;
    ASSERT_NO_FATAL_FAILURE(run_and_terminate(home, "counter", 30, text));
    EXPECT_EQ(occurrences(text, "LUA: cannot load script"), 1) << text;
    const auto report = text.find("LUA: cannot load script 'broken.lua'");
    ASSERT_NE(report, std::string::npos) << text;
    const std::string line = text.substr(report, text.find('\n', report) - report);
    EXPECT_NE(line.find("broken.lua\"]:2:"), std::string::npos)
        << "the line of the fault: " << line;
    EXPECT_EQ(occurrences(text, "the pen ran dry"), 1) << text;
    EXPECT_LE(occurrences(text, "function 'onRender' is not implemenetd."), 1) << text;
}

// When the X server goes away, Qt and Xlib end the process with exit(1), on different threads and
// at the same time, while the camera streams into the window: the camera stops first and the
// process ends with that status, not by a signal.
TEST(ProgramExit, AnExitFromALibraryWhileTheCameraStreamsStopsTheCameraFirst) {
    TempFolder home;
    const auto settings = settings_folder(home);
    write_configuration(settings);
    install_scripts(settings, {{"frames", counting_script("frames", "")}});

    // An X server of its own, which the test takes away.
    std::optional<XvfbServer> display(std::in_place, "1280x800x24");
    ASSERT_TRUE(display->running()) << display->error();
    const auto output = home.path() / "output.txt";
    ProgramProcess program(home.path(), output);
    ASSERT_TRUE(program.started());
    ASSERT_GE(run_until_frames(program, output, home.path() / "frames.frames", 10), 10)
        << program.output();
    display.reset(); // ends the server; DISPLAY is the suite's again

    const std::optional<int> status = program.wait(60s);
    const std::string text = program.output();
    ASSERT_TRUE(status.has_value()) << "ended by a signal or not at all\n" << text;
    EXPECT_EQ(*status, 1) << text;
    EXPECT_FALSE(sanitizer_report(text)) << text;
    EXPECT_NE(text.find("The process is ending with status 1 while the program runs: stopping "
                        "the image sources first."),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("did not stop"), std::string::npos) << text;
}

} // namespace

// Script parameters set by the parameter rows on the GUI thread while a recording draws the
// overlay on the streaming thread and the script watcher saves them for a reload. A
// ThreadSanitizer build reports any value that is not handed over safely; a torn text would
// show up here as a value the list does not hold.

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <set>
#include <string>
#include <thread>

#include "helper/parameter_container.h"
#include "script_fixture.h"

namespace {

using scripting_test::ScriptTest;

using ParameterThreadTest = ScriptTest;

TEST_F(ParameterThreadTest, ValuesSetOnOneThreadAreReadWholeOnAnother) {
    // Long choices: texts beyond the small-string buffer live on the heap, where a torn copy
    // reads freed memory.
    const std::string first = "the first choice, long enough to need its own memory";
    const std::string second = "and the second one, just as long as the first choice";
    auto s = load("function onLoad()\n"
                  "    addListParamater('Mode', '" +
                  first + "', {'" + first + "', '" + second +
                  "'})\n"
                  "    addIntParameter('Size', 0, 100, 10)\n"
                  "    addFloatParameter('Gain', 0, 10, 1)\n"
                  "    addBoolParameter('Show', true)\n"
                  "end\n"
                  "function onRender()\n"
                  "    mode = getListParameter('Mode')\n"
                  "    size = getIntParameter('Size') + getFloatParameter('Gain')\n"
                  "    show = getBoolParameter('Show')\n"
                  "end\n");
    s->onLoad(&state);
    ASSERT_EQ(s->parameters.parameterList.size(), 4u);
    const auto mode =
        std::dynamic_pointer_cast<helper::listParameter>(s->parameters.parameterMap.at(L"Mode"));
    const auto size =
        std::dynamic_pointer_cast<helper::IntParameter>(s->parameters.parameterMap.at(L"Size"));
    const auto gain =
        std::dynamic_pointer_cast<helper::floatParameter>(s->parameters.parameterMap.at(L"Gain"));
    const auto show =
        std::dynamic_pointer_cast<helper::boolParameter>(s->parameters.parameterMap.at(L"Show"));
    ASSERT_TRUE(mode && size && gain && show);

    // The parameter rows, on the GUI thread.
    std::atomic<bool> done{false};
    std::thread gui([&] {
        const std::wstring choices[] = {mode->values.at(0), mode->values.at(1)};
        for (int i = 0; !done; ++i) {
            mode->setValue(choices[i % 2]);
            size->setValue(i % 101);
            gain->setValue(static_cast<float>(i % 11));
            show->setValue(i % 2 == 0);
        }
    });
    // The overlay drawn into recorded frames, and the watcher saving the values for a reload.
    const std::set<std::string> allowed{first, second};
    int torn = 0;
    for (int i = 0; i < 300; ++i) {
        render(*s);
        if (allowed.count(global(*s, "mode")) == 0) {
            ++torn;
        }
        if (s->parameters.serialize().empty()) {
            ++torn;
        }
    }
    done = true;
    gui.join();
    EXPECT_EQ(torn, 0);
    EXPECT_EQ(log.text(), "");
}

} // namespace

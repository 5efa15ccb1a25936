// The suite's main: counts the GL version lines the back end logs over the whole process, so a
// test can check they appear once however many back ends earlier tests made.
#include <memory>
#include <sstream>

#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>

#include "gl_test_support.h"

std::ostringstream& process_log() {
    static std::ostringstream log;
    return log;
}

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    auto sink = std::make_shared<spdlog::sinks::ostream_sink_mt>(process_log());
    sink->set_pattern("%v");
    spdlog::default_logger()->sinks().push_back(sink);
    return RUN_ALL_TESTS();
}

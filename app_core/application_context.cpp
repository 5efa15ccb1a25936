// The process-wide application context, and running and ending the program on it.

#include "app_core/application_context.h"

namespace application {

namespace {

// Installed once at start-up, before other threads exist, and read-only afterwards.
std::shared_ptr<IApplicationContext> context_;

} // namespace

std::shared_ptr<IApplicationContext> context() {
    return context_;
}

void set_context(std::shared_ptr<IApplicationContext> context) {
    context_ = std::move(context);
}

void run(int argc, char** argv) {
    if (const auto current = context()) {
        current->run(argc, argv);
    }
}

void exit() {
    if (const auto current = context()) {
        current->exit();
    }
}

} // namespace application

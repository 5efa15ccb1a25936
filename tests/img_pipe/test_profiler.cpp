// The scope profiler (nesting, reuse, limits, threads) and the pipeline profiler's dump and
// text lines.

#include "img/scope_profiler.h"
#include "img_pipe/profiler.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

using scope_profiler::create_profiler;

TEST(ScopeProfiler, NestedScopesAccumulate) {
    auto p = create_profiler();
    for (int i = 0; i < 2; ++i) {
        // Only differences matter: each pass opens a at t, runs b from t + 10 to t + 30 (20 us)
        // and closes a at t + 100 (100 us).
        const long t = i * 1000;
        void* a = p->push_layer_entry("a", t);
        void* b = p->push_layer_entry("b", t + 10);
        p->pop_layer_entry(b, t + 30);
        p->pop_layer_entry(a, t + 100);
    }
    // One list per root section, the root first and its children after it.
    const auto lists = p->dump_scope_timing_lists();
    ASSERT_EQ(lists.size(), 1u);
    ASSERT_EQ(lists[0].size(), 2u);
    EXPECT_EQ(lists[0][0].name, "a");
    EXPECT_EQ(lists[0][0].depth, 0);
    EXPECT_EQ(lists[0][0].count, 2);
    // Two passes: a totals 200 us and b 40 us, so a's self time is 200 - 40 = 160.
    EXPECT_EQ(lists[0][0].total_us, 200);
    EXPECT_EQ(lists[0][0].self_us, 160);
    EXPECT_EQ(lists[0][1].name, "b");
    EXPECT_EQ(lists[0][1].depth, 1);
    EXPECT_EQ(lists[0][1].count, 2);
    EXPECT_EQ(lists[0][1].total_us, 40);
}

TEST(ScopeProfiler, SectionsAreReusedByNameAndParent) {
    auto p = create_profiler();
    void* first = p->push_layer_entry("x", 0);
    p->pop_layer_entry(first, 1);
    void* again = p->push_layer_entry("x", 2);
    p->pop_layer_entry(again, 3);
    // A section is found again by name under the same parent, so the handle repeats.
    EXPECT_EQ(first, again);
    void* outer = p->push_layer_entry("y", 4);
    void* inner = p->push_layer_entry("x", 5);
    // The same name under another parent is a separate section.
    EXPECT_NE(inner, first);
    p->pop_layer_entry(inner, 6);
    p->pop_layer_entry(outer, 7);
    const auto lists = p->dump_scope_timing_lists();
    ASSERT_EQ(lists.size(), 2u);
    EXPECT_EQ(lists[0][0].count, 2);
    // Two roots give two lists; the second holds y and, at depth 1, its own x.
    EXPECT_EQ(lists[1][1].name, "x");
    EXPECT_EQ(lists[1][1].depth, 1);
}

TEST(ScopeProfiler, ThirtyThirdChildIsNotRecorded) {
    auto p = create_profiler();
    void* parent = p->push_layer_entry("parent", 0);
    for (int i = 0; i < 32; ++i) {
        void* child = p->push_layer_entry("c" + std::to_string(i), 1);
        ASSERT_NE(child, nullptr);
        p->pop_layer_entry(child, 2);
    }
    // A parent holds at most 32 children; a push beyond that returns null and leaves the current
    // section unchanged.
    EXPECT_EQ(p->push_layer_entry("c32", 3), nullptr);
    // The current section is still the parent: a known child is found again under it.
    void* known = p->push_layer_entry("c0", 4);
    EXPECT_NE(known, nullptr);
    p->pop_layer_entry(known, 5);
    p->pop_layer_entry(parent, 6);
    // The parent plus its 32 children.
    EXPECT_EQ(p->dump_scope_timing_lists()[0].size(), 33u);
}

TEST(ScopeProfiler, SectionTableLimit) {
    auto p = create_profiler();
    int recorded = 0;
    for (int root = 0; root < 5; ++root) {
        void* r = p->push_layer_entry("r" + std::to_string(root), 0);
        recorded += r != nullptr;
        for (int i = 0; i < 32 && r != nullptr; ++i) {
            void* c = p->push_layer_entry("c" + std::to_string(i), 0);
            recorded += c != nullptr;
            if (c) {
                p->pop_layer_entry(c, 1);
            }
        }
        if (r) {
            p->pop_layer_entry(r, 1);
        }
    }
    // Each full root takes 33 sections: three roots make 99, the fourth gets in with 28 children
    // for 128, and the fifth root is refused.
    EXPECT_EQ(recorded, 128);
    // reset empties the table so sections can be recorded again.
    p->reset();
    EXPECT_TRUE(p->dump_scope_timing_lists().empty());
    EXPECT_NE(p->push_layer_entry("after_reset", 0), nullptr);
}

TEST(ScopeProfiler, ThreadRegistration) {
    auto p = create_profiler();
    // Registration is per thread and returns the previous profiler, null the first time.
    EXPECT_EQ(scope_profiler::register_threadlocal_profiler(p.get()), nullptr);
    EXPECT_EQ(scope_profiler::detail::get_instance(), p.get());
    {
        scope_profiler::scope timed("stage");
        std::thread([] {
            // Threads without a profiler time nothing; popping there does nothing.
            EXPECT_EQ(scope_profiler::detail::get_instance(), nullptr);
            scope_profiler::scope untimed("worker");
            scope_profiler::detail::pop_threaded_entry(nullptr);
        }).join();
    }
    EXPECT_EQ(scope_profiler::register_threadlocal_profiler(nullptr), p.get());
    // Only the stage scope on this thread was recorded.
    const auto lists = p->dump_scope_timing_lists();
    ASSERT_EQ(lists.size(), 1u);
    EXPECT_EQ(lists[0][0].name, "stage");
    EXPECT_EQ(lists[0][0].count, 1);
}

TEST(PipelineProfiler, DumpSkipsUnfinishedEntriesAndComputesPercent) {
    auto* instance = img_pipe::allocate_profiler();
    auto& p = *instance->provider;
    void* open_root = p.push_layer_entry("never_closed", 0); // count 0: no list
    (void)open_root;
    // The provider holding the open entry is swapped out for a fresh one.
    scope_profiler::create_profiler().swap(instance->provider); // fresh provider
    auto& q = *instance->provider;
    for (int i = 0; i < 4; ++i) {
        void* root = q.push_layer_entry("transform", 0);
        void* stage = q.push_layer_entry("apply_lut", 0);
        q.pop_layer_entry(stage, 25);
        q.pop_layer_entry(root, 100);
    }
    void* root = q.push_layer_entry("transform", 0);
    void* pending = q.push_layer_entry("pending", 0); // count 0: left out
    (void)pending;
    (void)root;
    const auto dump = img_pipe::profiler_dump(*instance);
    ASSERT_EQ(dump.size(), 1u);
    ASSERT_EQ(dump[0].size(), 2u);
    EXPECT_EQ(dump[0][0].name, "transform");
    // Four passes: transform totals 400 us of which 300 are its own, so 75 %, and apply_lut takes
    // 100 us, so 25 %.
    EXPECT_FLOAT_EQ(dump[0][0].percent, 75.f);
    EXPECT_EQ(dump[0][1].name, "apply_lut");
    EXPECT_FLOAT_EQ(dump[0][1].percent, 25.f);

    img_pipe::profiler_reset(*instance);
    EXPECT_TRUE(img_pipe::profiler_dump(*instance).empty());
    img_pipe::deallocate_profiler(instance);
    // Deallocating null is accepted.
    img_pipe::deallocate_profiler(nullptr);

    // A default-constructed instance dumps nothing.
    img_pipe::profiler_instance empty;
    EXPECT_TRUE(img_pipe::profiler_dump(empty).empty());
}

TEST(PipelineProfiler, LineFormat) {
    const img_pipe::profiler_dump_entry same{"apply_lut", 2, 10, 1234, 1234, 12.5f};
    // Depth 2 indents by four spaces, the braced name is padded so '#' falls at column 55, and
    // times are per call: 1234 / 10 = 123 us. Equal total and self times are shown once.
    EXPECT_EQ(img_pipe::profiler_format_dump_entry(same),
              "    {apply_lut}" + std::string(39, ' ') +
                  " #  10 time=               123us,  12.50%");
    EXPECT_EQ(img_pipe::profiler_format_dump_entry(same).find('#'), 55u);

    const img_pipe::profiler_dump_entry differ{"transform", 0, 3, 3000, 600, 20.f};
    // Different totals print both averages: 3000 / 3 = 1000 us and 600 / 3 = 200 us.
    EXPECT_EQ(img_pipe::profiler_format_dump_entry(differ),
              "{transform}" + std::string(43, ' ') + " #   3 time=   1000us /    200us,  20.00%");

    const img_pipe::profiler_dump_entry long_name{std::string(80, 'n'), 0, 1, 5, 5, 100.f};
    const auto line = img_pipe::profiler_format_dump_entry(long_name);
    // A name wider than the column pushes the fields right instead of overlapping them, and the
    // line stays within 255 characters.
    EXPECT_LE(line.size(), 255u);
    EXPECT_NE(line.find("}  #   1 time="), std::string::npos);
}

TEST(PipelineProfiler, SetCurrentRegistersTheProvider) {
    auto* instance = img_pipe::allocate_profiler();
    // Registers the instance's provider as this thread's profiler; null clears it.
    img_pipe::profiler_set_current(instance);
    EXPECT_EQ(scope_profiler::detail::get_instance(), instance->provider.get());
    img_pipe::profiler_set_current(nullptr);
    EXPECT_EQ(scope_profiler::detail::get_instance(), nullptr);
    img_pipe::deallocate_profiler(instance);
}

} // namespace

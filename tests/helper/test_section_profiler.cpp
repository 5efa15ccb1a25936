// The section profiler: records per name and depth, nesting, a full table, threads and the
// process-wide table.

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "helper/section_profiler.h"

namespace {

using win32::profile::accu_section_profiler;
using win32::profile::detail::accu_section_provider;
using win32::profile::detail::section_entry;

// Index of the record (name, level), or -1.
int find(const accu_section_provider& table, const char* name, int level) {
    // Scans every slot because records are keyed by name and depth together, so one name at two
    // depths has two records. Returns -1 when no slot matches both.
    for (std::size_t i = 0; i < accu_section_provider::max_sections; ++i) {
        const section_entry e = table.entry(i);
        if (e.name && std::string(e.name) == name && e.level == level) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// Counts the slots whose name is set; an unused slot has a null name.
int used_records(const accu_section_provider& table) {
    int n = 0;
    for (std::size_t i = 0; i < accu_section_provider::max_sections; ++i) {
        n += table.entry(i).name != nullptr;
    }
    return n;
}

// Counts the non-null pointers in an entry's children array; unused child slots are null.
int listed_children(const section_entry& e) {
    int n = 0;
    for (auto* c : e.children) {
        n += c != nullptr;
    }
    return n;
}

// Two runs of one name at one depth reuse slot 0 and raise its count to 2 rather than taking a
// second slot. Once the scope closes, the depth drops back to 0 and current becomes null.
TEST(SectionProfiler, RepeatedRunsShareOneRecord) {
    accu_section_provider table;
    for (int i = 0; i < 2; ++i) {
        accu_section_profiler scope("A", table);
        EXPECT_EQ(table.depth(), 1);
    }
    ASSERT_EQ(used_records(table), 1);
    const section_entry a = table.entry(0);
    EXPECT_STREQ(a.name, "A");
    EXPECT_EQ(a.count, 2);
    EXPECT_EQ(a.level, 0);
    EXPECT_EQ(a.parent, nullptr);
    EXPECT_GE(a.total_us, 0);
    EXPECT_EQ(table.depth(), 0);
    EXPECT_EQ(table.current(), nullptr);
}

// Names are matched by their characters, not their addresses, so two separate strings with equal
// text share one record.
TEST(SectionProfiler, NamesCompareByCharacters) {
    accu_section_provider table;
    std::string first = "Section";
    std::string second = "Section"; // same text, another address
    { accu_section_profiler scope(first.c_str(), table); }
    { accu_section_profiler scope(second.c_str(), table); }
    EXPECT_EQ(used_records(table), 1);
    EXPECT_EQ(table.entry(0).count, 2);
}

// Each run opens B inside A, so B at depth 1 gets one record whose parent is A and whose count
// reaches 3. Running B alone afterwards creates a separate depth-0 record with no parent.
TEST(SectionProfiler, NestedSectionsFormATree) {
    accu_section_provider table;
    for (int i = 0; i < 3; ++i) {
        accu_section_profiler outer("A", table);
        accu_section_profiler inner("B", table);
        EXPECT_EQ(table.depth(), 2);
        EXPECT_EQ(table.current(),
                  table.entry_address(static_cast<std::size_t>(find(table, "B", 1))));
    }
    { accu_section_profiler top("B", table); }

    const int a = find(table, "A", 0);
    const int b1 = find(table, "B", 1);
    const int b0 = find(table, "B", 0);
    ASSERT_GE(a, 0);
    ASSERT_GE(b1, 0);
    ASSERT_GE(b0, 0) << "B at depth 0 gets a record of its own";
    EXPECT_EQ(table.entry(b1).parent, table.entry_address(a));
    EXPECT_EQ(table.entry(b1).count, 3);
    EXPECT_EQ(table.entry(b0).count, 1);
    EXPECT_EQ(table.entry(b0).parent, nullptr);
    EXPECT_EQ(listed_children(table.entry(a)), 1) << "B is listed once however often it runs";
    EXPECT_EQ(table.entry(a).children[0], table.entry_address(b1));
    EXPECT_EQ(table.depth(), 0);
    EXPECT_EQ(table.current(), nullptr);
}

// stop ends the timing early and lowers the depth at once. Neither the second stop nor the
// destructor counts the run again, so the count stays 1.
TEST(SectionProfiler, ExplicitStopEndsTiming) {
    accu_section_provider table;
    {
        accu_section_profiler scope("A", table);
        scope.stop();
        EXPECT_EQ(table.depth(), 0);
        EXPECT_EQ(table.current(), nullptr);
        scope.stop(); // a second stop does nothing
    }
    EXPECT_EQ(table.entry(0).count, 1);
}

// A null name starts nothing: the depth stays 0, and a section opened inside it is recorded at
// level 0, as if the null scope were absent.
TEST(SectionProfiler, NullNameIsNotTimed) {
    accu_section_provider table;
    {
        accu_section_profiler scope(nullptr, table);
        EXPECT_EQ(table.depth(), 0);
        accu_section_profiler inner("inner", table);
        EXPECT_EQ(table.entry(0).level, 0);
    }
    EXPECT_EQ(used_records(table), 1);
}

// After 64 distinct names fill the table, a 65th name gets no record and its scope does not raise
// the depth. A name already in the table still times normally inside it: S3 rises from a count of
// 1 to 2 and becomes current at depth 1.
TEST(SectionProfiler, FullTableStopsTimingNewPairs) {
    accu_section_provider table;
    static std::vector<std::string> names; // names must outlive the table's use of them
    names.clear();
    for (int i = 0; i < 65; ++i) {
        names.push_back("S" + std::to_string(i));
    }
    for (int i = 0; i < 64; ++i) {
        accu_section_profiler scope(names[static_cast<std::size_t>(i)].c_str(), table);
    }
    EXPECT_EQ(used_records(table), 64);
    {
        accu_section_profiler untimed(names[64].c_str(), table);
        EXPECT_EQ(table.depth(), 0) << "the depth is not raised";
        // A known name started inside is keyed at the untimed scope's own depth.
        accu_section_profiler inner(names[3].c_str(), table);
        EXPECT_EQ(table.depth(), 1);
        EXPECT_EQ(table.current(), table.entry_address(3));
    }
    EXPECT_EQ(find(table, "S64", 0), -1);
    EXPECT_EQ(table.entry(3).count, 2);
    EXPECT_EQ(table.depth(), 0);
    EXPECT_EQ(table.current(), nullptr);
}

// Runs 33 different children under one parent while its child list holds 32. child0 to child30
// keep slots 0 to 30, and the 33rd child, child32, overwrites slot 31, which drops child31 from
// the list.
TEST(SectionProfiler, ThirtyThirdChildReplacesTheLast) {
    accu_section_provider table;
    static std::vector<std::string> names;
    names.clear();
    for (int i = 0; i < 33; ++i) {
        names.push_back("child" + std::to_string(i));
    }
    for (int i = 0; i < 33; ++i) {
        accu_section_profiler parent("parent", table);
        accu_section_profiler child(names[static_cast<std::size_t>(i)].c_str(), table);
    }
    const int p = find(table, "parent", 0);
    const section_entry parent = table.entry(p);
    EXPECT_EQ(listed_children(parent), 32);
    EXPECT_EQ(parent.children[30], table.entry_address(find(table, "child30", 1)));
    EXPECT_EQ(parent.children[31], table.entry_address(find(table, "child32", 1)));
}

// Three threads share one table, but each keeps its own nesting. Both Filter loops nest at depth 1
// and add to one record, 2 * runs in all, while Alone never becomes a child of another thread's
// open scope. That leaves exactly four records.
TEST(SectionProfiler, ThreadsKeepTheirOwnNesting) {
    accu_section_provider table;
    constexpr int runs = 2000;
    auto work = [&](const char* outer, const char* inner) {
        for (int i = 0; i < runs; ++i) {
            accu_section_profiler a(outer, table);
            accu_section_profiler b(inner, table);
        }
        // Checked inside the worker after its own loop, while other threads may still be running,
        // so depth and current reflect this thread only.
        EXPECT_EQ(table.depth(), 0);
        EXPECT_EQ(table.current(), nullptr);
    };
    std::thread t1(work, "Frame1", "Filter");
    std::thread t2(work, "Frame2", "Filter");
    std::thread t3([&] {
        for (int i = 0; i < runs; ++i) {
            accu_section_profiler a("Alone", table);
        }
    });
    t1.join();
    t2.join();
    t3.join();

    EXPECT_EQ(table.entry(find(table, "Frame1", 0)).count, runs);
    EXPECT_EQ(table.entry(find(table, "Frame2", 0)).count, runs);
    EXPECT_EQ(table.entry(find(table, "Filter", 1)).count, 2 * runs);
    EXPECT_EQ(table.entry(find(table, "Alone", 0)).count, runs);
    EXPECT_EQ(find(table, "Alone", 1), -1) << "another thread's scope is no parent";
    EXPECT_EQ(find(table, "Filter", 0), -1);
    EXPECT_EQ(used_records(table), 4);
}

// get_instance returns the same object on each call, and a profiler built without a table records
// into it. The count is checked with >= because this table lives for the whole process and may
// already hold earlier runs.
TEST(SectionProfiler, ProcessWideTable) {
    auto& table = accu_section_provider::get_instance();
    EXPECT_EQ(&table, &accu_section_provider::get_instance());
    { accu_section_profiler scope("SectionProfiler.ProcessWideTable"); }
    const int i = find(table, "SectionProfiler.ProcessWideTable", 0);
    ASSERT_GE(i, 0);
    EXPECT_GE(table.entry(i).count, 1);
}

} // namespace

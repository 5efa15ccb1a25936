// A workspace's objects file and CSV export: the exact text written, reading back at another size,
// skipped kinds, damaged and missing files, failed saves and undo after loading.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

#include <nlohmann/json.hpp>

#include "app_core/application_paths.h"
#include "helper/folders.h"
#include "helper/json_parse.h"
#include "log_capture.h"
#include "measure/angle_object.h"
#include "measure/circle_object.h"
#include "measure/polygon_object.h"
#include "measure/rectangle_object.h"
#include "measure/tool_type.h"
#include "workspace_fixture.h"

namespace {

using namespace Measure;
using measure_test::WorkspaceTest;
using Points = VertexObject::Points;

// Tests how a workspace keeps its measurement objects. serializeObjects produces JSON text,
// saveObjects writes that text to a file, and loadObjects reads a file back. A successful load
// replaces the object list and adds one undo snapshot; a failed load leaves both the list and the
// snapshots untouched and logs a message. Points are rebuilt from stored relative points and the
// current frame size, so a file saved at one size reloads scaled at another. Loading refuses a
// file over maxObjectsFileSize and saving refuses text over objectsFileSizeLimit. csvText and
// saveCSV export one row per measurand. The known text is what one line from (10,20) to (110,20)
// gives on a 200 by 100 frame.
const char* const knownText = R"({
    "objects": [
        {
            "appearance": {
                "edgeColor": -16745780,
                "edgeOverColor": -65536,
                "edgeSize": 5,
                "lineColor": -1,
                "lineWidth": 1.0
            },
            "points": [
                {
                    "x": 10.0,
                    "y": 20.0
                },
                {
                    "x": 110.0,
                    "y": 20.0
                }
            ],
            "relativePoints": [
                {
                    "x": 0.05000000074505806,
                    "y": 0.20000000298023224
                },
                {
                    "x": 0.550000011920929,
                    "y": 0.20000000298023224
                }
            ],
            "type": 1
        }
    ]
})";

using measure_test::read;
using measure_test::write;

// Adds to the workspace fixture one objects file path inside the test's home folder, which the
// tests that save and reload a single file share.
class ObjectsFileTest : public WorkspaceTest {
protected:
    std::filesystem::path file() const { return home.path() / "objects.clqo"; }
};

// An empty list still round-trips: the text is a four-space-indented document with an empty
// objects array, and reading that text back succeeds and leaves no objects.
TEST_F(ObjectsFileTest, AnEmptyWorkspaceWritesAnEmptyList) {
    const auto workspace = make();
    EXPECT_EQ(workspace->serializeObjects(), "{\n    \"objects\": []\n}");
    EXPECT_TRUE(workspace->deserializeObjects(workspace->serializeObjects()));
    EXPECT_TRUE(workspace->objects.empty());
}

// Relative points are pixel points divided by the frame size: 10/200 is 0.05 and 20/100 is 0.2,
// printed with the digits a float shows when widened to double. Reloading on a 400 by 200 frame
// multiplies them back, so (10,20) becomes (20,40) and (110,20) becomes (220,40).
TEST_F(ObjectsFileTest, AKnownWorkspaceWritesExactlyThisTextAndReloadsAtAnotherSize) {
    // The size is set on the fake at index 0 before make(), so the workspace built next takes 200
    // by 100 as its frame.
    app.fake(0).setFormat(200, 100);
    const auto workspace = make();
    workspace->addObject(lineOn(workspace.get(), {10, 20}, {110, 20}));
    EXPECT_EQ(workspace->serializeObjects(), knownText);
    ASSERT_TRUE(workspace->saveObjects(file().string()));
    EXPECT_EQ(read(file()), knownText);

    app.fake(0).setFormat(400, 200);
    const auto other = make();
    ASSERT_TRUE(other->loadObjects(file().string()));
    ASSERT_EQ(other->objects.size(), 1u);
    const auto& points = dynamic_cast<VertexObject&>(*other->objects[0]).points();
    ASSERT_EQ(points.size(), 2u);
    EXPECT_FLOAT_EQ(points[0].x, 20);
    EXPECT_FLOAT_EQ(points[0].y, 40);
    EXPECT_FLOAT_EQ(points[1].x, 220);
    EXPECT_FLOAT_EQ(points[1].y, 40);
    // Two snapshots: the one a new workspace starts with (the missing-file test sees a count of 1)
    // and the one the successful load adds.
    EXPECT_EQ(other->snapshots.size(), 2u);
}

// The text is written an object at a time, and is the document the library writes whole.
TEST_F(ObjectsFileTest, TheTextOfManyObjectsIsTheDocumentWithAnIndentOf4) {
    const auto workspace = make();
    // Fractional coordinates make the writer print non-integral floats, which the library's own
    // dump must format identically.
    workspace->addObject(lineOn(workspace.get(), {10.25f, 20}, {110, 20.5f}));
    workspace->addObject(std::make_shared<RectangleObject>(
        workspace.get(), RectangleObject::cornersFrom({0, 0}, {250, 100})));
    workspace->addObject(std::make_shared<CircleObject>(workspace.get(), Points{{0, 0}, {0, 1}}));
    workspace->addObject(
        std::make_shared<AngleObject>(workspace.get(), Points{{10, 0}, {0, 0}, {0, 10}}));
    workspace->addObject(
        std::make_shared<PolygonObject>(workspace.get(), Points{{1, 2}, {3, 4}, {5, 0.1f}}));
    // A polygon with no points still serializes, so it counts among the six objects.
    workspace->addObject(std::make_shared<PolygonObject>(workspace.get(), Points{}));
    const std::string text = workspace->serializeObjects();
    // Parsing and re-dumping with an indent of 4 must give the same bytes, so the writer matches
    // the library's whole-document layout, key order and number format included.
    EXPECT_EQ(text, nlohmann::json::parse(text).dump(4));
    EXPECT_EQ(nlohmann::json::parse(text)["objects"].size(), 6u);
}

// A path without a folder resolves against application::data_path(), both when saving and when
// loading.
TEST_F(ObjectsFileTest, ARelativePathIsTakenInTheDataFolder) {
    const auto workspace = make();
    workspace->addObject(lineOn(workspace.get(), {10, 20}, {110, 20}));
    ASSERT_TRUE(workspace->saveObjects("mine.clqo"));
    EXPECT_TRUE(std::filesystem::exists(application::data_path() / "mine.clqo"));
    const auto other = make();
    EXPECT_TRUE(other->loadObjects("mine.clqo"));
    EXPECT_EQ(other->objects.size(), 1u);
}

// Copies of one line are relabelled with types 9, 0 and 5. Only type 5 loads, and it loads as a
// circle, so the skipped kinds leave no trace and the rest of the list is still read.
TEST_F(ObjectsFileTest, OtherKindsAreSkippedAndTheRestIsRead) {
    const auto workspace = make();
    workspace->addObject(lineOn(workspace.get(), {10, 20}, {110, 20}));
    auto document = nlohmann::json::parse(workspace->serializeObjects());
    auto calibration = document["objects"][0];
    calibration["type"] = 9;
    auto unknown = document["objects"][0];
    unknown["type"] = 0;
    auto circle = document["objects"][0];
    circle["type"] = 5;
    // Assigning a braced list of three JSON values replaces the array with them in the order
    // given.
    document["objects"] = {calibration, unknown, circle};
    write(file(), document.dump());
    ASSERT_TRUE(workspace->loadObjects(file().string()));
    ASSERT_EQ(workspace->objects.size(), 1u);
    EXPECT_EQ(workspace->objects[0]->type(), ToolType::Circle);
}

// Every damaged text must make loadObjects return false, keep the very same object in the list,
// add no snapshot and log the failure message.
TEST_F(ObjectsFileTest, ADamagedFileLeavesTheWorkspaceUnchanged) {
    const auto workspace = make();
    workspace->addObject(lineOn(workspace.get(), {10, 20}, {110, 20}));
    const std::string good = workspace->serializeObjects();
    // The good object is copied and appearance is removed from the second copy only, so one bad
    // element fails the whole file even though the first element is valid.
    auto withoutAppearance = nlohmann::json::parse(good);
    withoutAppearance["objects"].push_back(withoutAppearance["objects"][0]);
    withoutAppearance["objects"][1].erase("appearance");
    auto textPoint = nlohmann::json::parse(good);
    textPoint["objects"][0]["points"][0]["x"] = "ten";
    auto hugePoint = nlohmann::json::parse(good);
    // 1e300 is a valid JSON double but lies far beyond float's range of about 3.4e38, so it cannot
    // become a coordinate.
    hugePoint["objects"][0]["points"][0]["x"] = 1e300;
    auto hugeColor = nlohmann::json::parse(good);
    // -1e300 lies far outside any 64-bit integer, so no colour value can be taken from it.
    hugeColor["objects"][0]["appearance"]["lineColor"] = -1e300;

    // The cases cover text that is not JSON, JSON of the wrong shape, and well-formed objects with
    // a missing member, a wrongly typed value or an out-of-range number. The last case nests
    // arrays 300000 deep where the points belong and must still end in the logged failure.
    const std::pair<const char*, std::string> cases[] = {
        {"empty", ""},
        {"not JSON", "{\"objects\": [ {"},
        {"cut off", good.substr(0, good.size() / 2)},
        {"no list", "{\"things\": []}"},
        {"a list at the top", "[1, 2]"},
        {"a number for an object", "{\"objects\": 5}"},
        {"an element without appearance", withoutAppearance.dump()},
        {"a coordinate as text", textPoint.dump()},
        {"a coordinate beyond float", hugePoint.dump()},
        {"a colour beyond 64 bits", hugeColor.dump()},
        {"a line with points nested 300000 levels", R"({"objects": [{"type": 1, "points": )" +
                                                        std::string(300000, '[') +
                                                        std::string(300000, ']') + "}]}"},
    };
    // Every case rewrites the same file and checks against the state the earlier failures left,
    // which must still be the original single line.
    for (const auto& [name, text] : cases) {
        write(file(), text);
        // Holding the shared_ptr lets the later comparison prove the list still holds this
        // instance, not an equal object that was reloaded.
        const auto object = workspace->objects.at(0);
        const auto snapshots = workspace->snapshots.size();
        LogCapture log;
        EXPECT_FALSE(workspace->loadObjects(file().string())) << name;
        ASSERT_EQ(workspace->objects.size(), 1u) << name;
        EXPECT_EQ(workspace->objects[0], object) << name;
        EXPECT_EQ(workspace->snapshots.size(), snapshots) << name;
        EXPECT_NE(log.text().find("Failed to load measure objects."), std::string::npos) << name;
    }
}

// An objects file is a user's document: one of many objects is read although it is larger than
// any settings file may be; only a file beyond the objects file's own bound is refused, by its
// size and with the reason.
TEST_F(ObjectsFileTest, AFileOfManyObjectsLoadsAndOnlyOneBeyondItsBoundIsRefused) {
    const auto workspace = make();
    // One element as the program writes it, with an indent of four as in knownText.
    const std::string element = nlohmann::json::parse(knownText)["objects"][0].dump(4);
    // 20 << 20 is 20 MiB. Dividing by the element size and adding one makes the joined text exceed
    // it, as the assertion below checks.
    const std::size_t count = (20u << 20) / element.size() + 1;
    std::string text = "{\"objects\": [";
    // Reserving roughly the final size up front keeps the append loop from reallocating again and
    // again.
    text.reserve(count * (element.size() + 2) + 4);
    for (std::size_t i = 0; i < count; ++i) {
        // The first element follows a newline only and each later one follows a comma and a
        // newline, which keeps the array valid JSON.
        text += (i ? ",\n" : "\n") + element;
    }
    text += "]}";
    ASSERT_GT(text.size(), std::size_t{20} << 20);
    write(file(), text);
    const ObjectsFileLoad loaded = workspace->loadObjects(file().string());
    ASSERT_TRUE(loaded) << loaded.reason;
    EXPECT_EQ(workspace->objects.size(), count);

    const auto large = home.path() / "large.clqo";
    // An empty file is created first so resize_file has something to extend to one byte over the
    // bound.
    std::ofstream(large).close();
    std::filesystem::resize_file(large, Workspace::maxObjectsFileSize + 1); // sparse, never read
    LogCapture log;
    const ObjectsFileLoad refused = workspace->loadObjects(large.string());
    // The refusal reports too_large, the list keeps the count from the earlier load, and the log
    // must name the bound in bytes.
    EXPECT_EQ(refused.status, ObjectsFileLoad::result::too_large);
    EXPECT_EQ(workspace->objects.size(), count);
    EXPECT_NE(log.text().find("Failed to load measure objects."), std::string::npos);
    EXPECT_NE(log.text().find(std::to_string(Workspace::maxObjectsFileSize)), std::string::npos)
        << log.text();
}

// The program's own save of a workspace it holds comfortably, 100,000 line objects drawn with
// the fractional points a zoomed view gives, is far larger than a settings file, and loads back.
TEST_F(ObjectsFileTest, TheProgramsOwnSaveOf100000LinesLoadsBack) {
    constexpr std::size_t count = 100000;
    const auto workspace = make();
    // A fixed seed and a linear congruential step give the same pseudo-random points on every run.
    unsigned seed = 1;
    const auto next = [&seed](float range) {
        seed = seed * 1103515245u + 12345u;
        // Takes the 24 bits above bit 8 of the state and divides by 2^24, giving a fraction in [0,
        // 1) times the range; with a range of 640 the result lies from 0 up to just under 640.
        return range * static_cast<float>((seed >> 8) & 0xFFFFFF) / 16777216.0f;
    };
    workspace->objects.reserve(count); // one snapshot for all, not one each
    for (std::size_t i = 0; i < count; ++i) {
        auto line = lineOn(workspace.get(), {next(640), next(480)}, {next(640), next(480)});
        // Pushing straight into objects bypasses addObject, so the relative positions the file
        // stores are set here by hand against a 640 by 480 frame.
        line->storeRelativePositions({640, 480});
        workspace->objects.push_back(std::move(line));
    }
    ASSERT_TRUE(workspace->saveObjects(file().string()));
    // The saved text must pass 64 MiB (64 << 20 bytes), so the load below proves files of that
    // size are accepted.
    EXPECT_GT(std::filesystem::file_size(file()), std::size_t{64} << 20)
        << "larger than the bound objects files had";

    const auto other = make();
    const ObjectsFileLoad loaded = other->loadObjects(file().string());
    ASSERT_TRUE(loaded) << loaded.reason;
    ASSERT_EQ(other->objects.size(), count);
    // Samples the first, middle and last object and compares their second points within 1e-3,
    // since positions pass through division and multiplication on the way.
    for (const std::size_t i : {std::size_t{0}, count / 2, count - 1}) {
        const auto& saved = dynamic_cast<VertexObject&>(*workspace->objects[i]).points();
        const auto& read = dynamic_cast<VertexObject&>(*other->objects[i]).points();
        ASSERT_EQ(read.size(), 2u) << i;
        EXPECT_NEAR(read[1].x, saved[1].x, 1e-3) << i;
        EXPECT_NEAR(read[1].y, saved[1].y, 1e-3) << i;
    }
}

// What the program writes, it reads back: a text within the bound is saved and loads, one
// beyond it is never written, and a file of that name stays as it was, to the byte.
TEST_F(ObjectsFileTest, ATextBeyondTheBoundIsNotSavedAndTheFileStaysAsItWas) {
    const auto workspace = make();
    for (float y : {10.0f, 20.0f, 30.0f}) {
        workspace->addObject(lineOn(workspace.get(), {10, y}, {110, y}));
    }
    // The exact size of the current text: a limit equal to it must allow the save, and a limit one
    // byte less must refuse it.
    const std::size_t size = workspace->serializeObjects().size();
    // The older content holds a zero byte, so the byte-for-byte comparison also covers contents
    // past an embedded zero.
    const std::string before = std::string("an older file") + '\0' + "with a zero byte\n";
    const auto folder = home.path() / "saves";
    const auto file = folder / "objects.clqo";
    // Each case gives the limit relative to the text size, whether a file exists beforehand, and
    // whether the save must succeed.
    const struct {
        const char* what;
        std::size_t limit;
        bool fileBefore;
        bool saved;
    } cases[] = {
        {"a new file at the bound", size, false, true},
        {"a file replaced at the bound", size, true, true},
        {"a new file one byte beyond", size - 1, false, false},
        {"an existing file one byte beyond", size - 1, true, false},
        {"an existing file far beyond", 10, true, false},
    };
    for (const auto& c : cases) {
        // Each case starts from an empty folder, so the entry count at the end sees only what this
        // save left behind.
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        if (c.fileBefore) {
            write(file, before);
        }
        // objectsFileSizeLimit is a settable bound on this workspace. The loading workspace gets
        // the same limit, so text saved at the bound must also load at it.
        workspace->objectsFileSizeLimit = c.limit;
        LogCapture log;
        const ObjectsFileSave saved = workspace->saveObjects(file.string());
        if (c.saved) {
            EXPECT_TRUE(saved) << c.what;
            const auto other = make();
            other->objectsFileSizeLimit = c.limit;
            EXPECT_TRUE(other->loadObjects(file.string())) << c.what;
            EXPECT_EQ(other->objects.size(), 3u) << c.what;
            continue;
        }
        // A refused save reports too_large together with the size the text would have had, not the
        // limit.
        EXPECT_EQ(saved.status, ObjectsFileSave::result::too_large) << c.what;
        EXPECT_EQ(saved.bytes, size) << c.what;
        EXPECT_TRUE(log.contains("Failed to save measure objects.")) << c.what;
        if (c.fileBefore) {
            EXPECT_EQ(read(file), before) << c.what;
        } else {
            EXPECT_FALSE(std::filesystem::exists(file)) << c.what;
        }
        // Counting the folder's entries checks that no extra file remains beside the target after
        // a refused save.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder),
                                std::filesystem::directory_iterator()),
                  c.fileBefore ? 1 : 0)
            << c.what << ": no file written beside it";
    }
}

// Counts a JSON value plus, recursively, every value inside an array or object. A scalar counts 1,
// {"x":0} counts 2 and [0,0] counts 3.
std::size_t countValues(const nlohmann::json& value) {
    std::size_t count = 1;
    if (value.is_structured()) {
        for (const auto& inner : value) {
            count += countValues(inner);
        }
    }
    return count;
}

// Reading holds at most maxObjectsFileValues values at a time: the document around the list and
// the object in hand. Only an object of many points comes near that; the program's own text of
// such an object, even with every coordinate 0, is so sparse that the largest it saves, one
// object of maxObjectsFileSize bytes, holds fewer values.
TEST_F(ObjectsFileTest, TheProgramsDensestTextsHoldFewerValuesThanReadingTakes) {
    const auto workspace = make();
    // Ten thousand points all at 0,0 give the shortest number text per coordinate, so they pack
    // the most values per byte the program can write.
    const Points zeros(10000, {0, 0});
    const std::shared_ptr<VertexObject> densest[] = {
        std::make_shared<PolygonObject>(workspace.get(), zeros),
        std::make_shared<MultilineObject>(workspace.get(), zeros),
    };
    for (const auto& object : densest) {
        object->storeRelativePositions({640, 480});
        // Replacing the list directly makes the text hold exactly this one object.
        workspace->objects = {object};
        const std::string text = workspace->serializeObjects();
        const std::size_t values = countValues(helper::parse_json(text));
        // Scales the value count linearly up to a text of maxObjectsFileSize bytes. For example,
        // 50000 values in 1 MB would become 500000 values at a 10 MB bound.
        const double valuesAtTheBound = static_cast<double>(values) *
                                        static_cast<double>(Workspace::maxObjectsFileSize) /
                                        static_cast<double>(text.size());
        EXPECT_LT(valuesAtTheBound, static_cast<double>(Workspace::maxObjectsFileValues))
            << object->type() << ": " << text.size() << " bytes, " << values << " values";
    }
}

// A missing file returns false and, unlike a damaged one, logs nothing. The only snapshot is the
// one the workspace started with.
TEST_F(ObjectsFileTest, AMissingFileChangesNothingAndLogsNothing) {
    const auto workspace = make();
    LogCapture log;
    EXPECT_FALSE(workspace->loadObjects((home.path() / "none.clqo").string()));
    EXPECT_EQ(log.text(), "");
    EXPECT_EQ(workspace->snapshots.size(), 1u);
}

// The load's snapshot records the two-object list it replaced, so a single undo brings both lines
// back.
TEST_F(ObjectsFileTest, UndoAfterLoadingReturnsToTheListBefore) {
    const auto workspace = make();
    workspace->addObject(lineOn(workspace.get(), {10, 20}, {110, 20}));
    ASSERT_TRUE(workspace->saveObjects(file().string()));
    workspace->addObject(lineOn(workspace.get(), {1, 2}, {3, 4}));
    ASSERT_TRUE(workspace->loadObjects(file().string()));
    EXPECT_EQ(workspace->objects.size(), 1u);
    workspace->undo();
    EXPECT_EQ(workspace->objects.size(), 2u);
}

// Only relativePoints is emptied while the absolute points stay in the file. The loaded object has
// no points, so points are rebuilt from relativePoints alone.
TEST_F(ObjectsFileTest, EmptyRelativePointsLoadObjectsWithoutPoints) {
    const auto workspace = make();
    workspace->addObject(lineOn(workspace.get(), {10, 20}, {110, 20}));
    auto document = nlohmann::json::parse(workspace->serializeObjects());
    document["objects"][0]["relativePoints"] = nlohmann::json::array();
    write(file(), document.dump());
    ASSERT_TRUE(workspace->loadObjects(file().string()));
    EXPECT_TRUE(dynamic_cast<VertexObject&>(*workspace->objects.at(0)).points().empty());
}

// The first save fails because its folder does not exist. Next the home folder gets only read and
// search permission: it accepts no new entries while the file itself stays writable, and the save
// must still fail and keep "old". Root is exempt from permission bits, so the check is skipped
// when running as root.
TEST_F(ObjectsFileTest, AFailedSaveIsReportedAndKeepsTheOldFile) {
    const auto workspace = make();
    workspace->addObject(lineOn(workspace.get(), {10, 20}, {110, 20}));
    EXPECT_FALSE(workspace->saveObjects((home.path() / "no" / "such" / "folder.clqo").string()));
    write(file(), "old");
    std::filesystem::permissions(home.path(), std::filesystem::perms::owner_read |
                                                  std::filesystem::perms::owner_exec);
    const bool saved = static_cast<bool>(workspace->saveObjects(file().string()));
    // Permissions are restored before any expectation, so the fixture can still clean the folder
    // afterwards.
    std::filesystem::permissions(home.path(), std::filesystem::perms::owner_all);
    if (::geteuid() != 0) {
        EXPECT_FALSE(saved);
        EXPECT_EQ(read(file()), "old");
    }
}

// A 250 by 100 dot rectangle is 2.5 by 1 cm with an area of 2.5. The circle's points lie 100 dots
// apart, which gives a radius of 1 and a diameter of 2. Values involving pi are taken from the
// objects themselves.
TEST_F(ObjectsFileTest, CsvHasTheHeaderAndOneRowPerMeasurand) {
    const auto workspace = make(); // 100 dots per cm
    const auto rectangle = std::make_shared<RectangleObject>(
        workspace.get(), RectangleObject::cornersFrom({0, 0}, {250, 100}));
    const auto circle = std::make_shared<CircleObject>(workspace.get(), Points{{0, 0}, {0, 100}});
    const auto angle =
        std::make_shared<AngleObject>(workspace.get(), Points{{10, 0}, {0, 0}, {0, 10}});
    const auto calibration =
        std::make_shared<CalibrationObject>(workspace.get(), Points{{0, 0}, {300, 0}});
    for (auto object :
         std::vector<std::shared_ptr<IMeasureObject>>{rectangle, circle, angle, calibration}) {
        workspace->addObject(object);
    }
    const auto id = [](const std::shared_ptr<IMeasureObject>& o) {
        return std::to_string(o->ID());
    };
    // Formats like printf's %f with six decimals, as the export does, so 2.5 becomes 2.500000 and
    // pi-based values need not be written out.
    const auto value = [](float v) {
        char text[64];
        std::snprintf(text, sizeof text, "%f", static_cast<double>(v));
        return std::string(text);
    };
    const std::string expected =
        "\"Object Type\",\"Unit of Measurement\",\"ID\",\"Value\",\"Unit\"\n"
        "\"Rectangle\",\"Area\",\"" +
        id(rectangle) +
        "\",\"2.500000\",\"cm\xC2\xB2\"\n"
        "\"Rectangle\",\"Width\",\"" +
        id(rectangle) +
        "\",\"2.500000\",\"cm\"\n"
        "\"Rectangle\",\"Height\",\"" +
        id(rectangle) +
        "\",\"1.000000\",\"cm\"\n"
        "\"Circle\",\"Area\",\"" +
        id(circle) + "\",\"" + value(circle->area()) +
        "\",\"cm\xC2\xB2\"\n"
        "\"Circle\",\"Perimeter\",\"" +
        id(circle) + "\",\"" + value(circle->perimeter()) +
        "\",\"cm\"\n"
        "\"Circle\",\"Diameter\",\"" +
        id(circle) +
        "\",\"2.000000\",\"cm\"\n"
        "\"Circle\",\"Radius\",\"" +
        id(circle) +
        "\",\"1.000000\",\"cm\"\n"
        "\"Angle\",\"Angle\",\"" +
        id(angle) + "\",\"" + value(angle->angle()) +
        "\",\"\xC2\xB0\"\n"
        "\"Unknown\",\"Length\",\"" +
        id(calibration) + "\",\"300.000000\",\"cm\"\n";
    EXPECT_EQ(workspace->csvText(), expected);

    const auto csv = home.path() / "export.csv";
    // saveCSV takes a wide path and must write exactly the text csvText returns.
    ASSERT_TRUE(workspace->saveCSV(csv.wstring()));
    EXPECT_EQ(read(csv), expected);
}

// With no objects, saveCSV returns false and creates no file. With an object but a missing folder,
// it fails and logs the exception text after what():.
TEST_F(ObjectsFileTest, CsvWithoutObjectsOrWithoutAFolderWritesNothing) {
    const auto workspace = make();
    const auto csv = home.path() / "export.csv";
    EXPECT_FALSE(workspace->saveCSV(csv.wstring()));
    EXPECT_FALSE(std::filesystem::exists(csv));

    workspace->addObject(lineOn(workspace.get(), {0, 0}, {100, 0}));
    LogCapture log;
    EXPECT_FALSE(workspace->saveCSV((home.path() / "no" / "export.csv").wstring()));
    EXPECT_NE(log.text().find("Failed to save CSV. what(): "), std::string::npos);
}

} // namespace

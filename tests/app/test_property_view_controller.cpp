// The controller of the camera's "Properties" dock against a fake dock and in-memory properties:
// names and visibility, rows by interface kind and their order, edits and timed refreshes, the
// remembered page per device, "Update" and "Reset", and that only a user's edit of an unlocked
// property ever writes to the camera.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "app/property_view_controller.h"
#include "app_core/localization.h"
#include "controllers/video_device_controller.h"
#include "fake_property_view.h"
#include "helper/folders.h"
#include "log_capture.h"
#include "property_fakes.h"
#include "temp_folder.h"

namespace {

using namespace zor_imagesource;
using namespace test_fakes;
using app::PropertyViewController;

// A float interface that counts its refreshes (update() is called before every read).
class CountingAbs : public FakeAbs {
public:
    using FakeAbs::FakeAbs;
    // Tests compare updates before and after an action to count how many refreshes read this
    // value.
    void update() override { ++updates; }
    int updates = 0;
};

// Builds property items for a fake source.
class TreeBuilder {
public:
    // Every interface made through add() gets the same log, so each write to the camera shows up
    // there as "name=value".
    explicit TreeBuilder(Log& log) : log(log) {}

    std::shared_ptr<property_item> item(const std::string& name, const std::string& category,
                                        property_item_type type) {
        // Items are kept in creation order, which is the order the fake source reports and the
        // dock follows.
        auto made = std::make_shared<property_item>(name, category, type);
        items.push_back(made);
        return made;
    }
    std::shared_ptr<property_element> element(const std::shared_ptr<property_item>& item,
                                              const std::string& name, property_element_type type) {
        // The element keeps a raw pointer to its item; the item stays alive because items holds
        // it.
        auto made = std::make_shared<property_element>(item.get(), name, type);
        item->elements.push_back(made);
        return made;
    }
    template <class Interface, class... Args>
    std::shared_ptr<Interface> add(const std::shared_ptr<property_element>& element,
                                   Args&&... args) {
        // The element's name is given to the interface, so its log entries carry the element name,
        // e.g. "Gain=3.500000".
        auto made = std::make_shared<Interface>(element.get(), element->name, log,
                                                std::forward<Args>(args)...);
        element->interfaces.push_back(made);
        return made;
    }

    Log& log;
    std::vector<std::shared_ptr<property_item>> items;
};

void write(const std::filesystem::path& path, const std::string& text) {
    // Writes the text byte for byte, so the JSON reaches the language loader unchanged.
    std::ofstream(path, std::ios::binary) << text;
}

// A language file with some of the keys the dock looks up; the others are missing on purpose.
constexpr const char* language_file = R"({
  "Messages": {"Miscellaneous": "Misc"},
  "Properties": {
    "Categories": {"Exposure": "Exposure page", "Color": "Color page"},
    "Exposure": {"Item": "Exposure group", "Auto": "Auto exposure", "Value": "Exposure time"},
    "Gain": {"Item": "Gain group", "Value": "Gain value"},
    "Gamma": {"Value": "Gamma value"}
  }
})";

// SetUp points the application folders at a temporary folder holding only en-US.json and selects
// that language; TearDown resets both, because the localization and folder settings are global and
// would leak into other tests.
class PropertyViewControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        write(folder.path() / "en-US.json", language_file);
        helper::setup_directory_paths(folder.path(), folder.path() / "propstore");
        Localization::reset();
        Localization::setLanguage(L"en-US");
    }
    void TearDown() override {
        Localization::reset();
        helper::setup_directory_paths({}, {});
    }

    // A valid device over a fake source holding the built items.
    std::shared_ptr<app::VideoDeviceController> device(const TreeBuilder& tree,
                                                       const std::wstring& name = L"cam") {
        // The fake source hands out the builder's items in builder order.
        auto source = std::make_shared<FakeSource>();
        source->property_items = tree.items;
        auto made = std::make_shared<app::VideoDeviceController>(source, 1);
        // opened = true makes the device count as valid; tests clear it to check that refreshes
        // and Update do nothing on a closed device.
        made->opened = true;
        // The device name is what the controller remembers the open page by, so tests pass
        // different names to act as different devices.
        made->device_id = {name, L""};
        return made;
    }

    TempFolder folder;
    Log log;
    FakePropertyView view;
};

// An Exposure item (auto list, exposure value, limits), a Gain item with a float value and an
// integer limit, and a Gamma item with one element, in the categories Exposure and Color.
struct CameraTree {
    // Items are created in the order Exposure, Gain, Gamma; the first two sit in category Exposure
    // and Gamma in Color, so without reordering the Exposure page is the one opened.
    explicit CameraTree(Log& log) : tree(log) {
        auto exposure = tree.item("Exposure", "Exposure", property_item_type::Exposure);
        time = tree.add<FakeAbs>(
            tree.element(exposure, "ExposureTime", property_element_type::Value), 0.01f);
        // A non-linear exposure value gives the exposure row a logarithmic scale.
        time->linear_scale = false;
        automatic =
            tree.add<FakeList>(tree.element(exposure, "ExposureAuto", property_element_type::Auto),
                               std::string("Off"));
        automatic->entries = {"Off", "Continuous"};
        auto gain = tree.item("Gain", "Exposure", property_item_type::Gain);
        gain_value =
            tree.add<CountingAbs>(tree.element(gain, "Gain", property_element_type::Value), 2.0f);
        gain_limit = tree.add<FakeRange>(
            tree.element(gain, "GainAutoUpperLimit", property_element_type::GainAutoUpperLimit),
            40);
        gain_auto = tree.add<FakeSwitch>(
            tree.element(gain, "GainAuto", property_element_type::Auto), false);
        auto gamma = tree.item("Gamma", "Color", property_item_type::Gamma);
        gamma_value =
            tree.add<FakeRange>(tree.element(gamma, "Gamma", property_element_type::Value), 100);
    }
    TreeBuilder tree;
    std::shared_ptr<FakeAbs> time;
    std::shared_ptr<FakeList> automatic;
    std::shared_ptr<CountingAbs> gain_value;
    std::shared_ptr<FakeRange> gain_limit;
    std::shared_ptr<FakeSwitch> gain_auto;
    std::shared_ptr<FakeRange> gamma_value;
};

} // namespace

// --- names, pages and visibility -------------------------------------------------------------

TEST_F(PropertyViewControllerTest, NamesComeFromTheLanguageFileWithTheModelsNamesAsFallback) {
    TreeBuilder tree(log);
    auto gamma = tree.item("Gamma", "Color", property_item_type::Gamma);
    auto gamma_value = tree.element(gamma, "GammaCam", property_element_type::Value);
    auto gain = tree.item("Gain", "Exposure", property_item_type::Gain);
    auto gain_value = tree.element(gain, "GainCam", property_element_type::Value);
    auto focus = tree.item("FocusItem", "Lens", property_item_type::Focus);
    auto focus_value = tree.element(focus, "FocusCam", property_element_type::Value);
    auto focus_auto = tree.element(focus, "FocusAutoCam", property_element_type::Auto);
    auto iris = tree.item("IrisItem", "Lens", property_item_type::Iris);
    auto iris_value = tree.element(iris, "IrisCam", property_element_type::Value);

    PropertyViewController controller(&view);
    LogCapture captured;
    // Categories: a known one, and one reported exactly as the camera does.
    EXPECT_EQ(app::get_category_name(gamma), L"Color page");
    EXPECT_EQ(app::get_category_name(focus), L"Lens");
    EXPECT_TRUE(captured.contains("Missing localization key: Properties/Categories/Lens"));

    struct PageCase {
        property_item* item;
        std::wstring group;
    };
    // A single-element item shares the miscellaneous group unless it is one of the main three;
    // an item with more elements gets its own group, titled by its name when the key is missing.
    for (const auto& c : std::vector<PageCase>{{gamma.get(), L"Misc"},
                                               {iris.get(), L"Misc"},
                                               {gain.get(), L"Gain group"},
                                               {focus.get(), L"FocusItem"}}) {
        // Gain has a single element here and still gets its own "Gain group" from
        // Properties/Gain/Item, while Gamma and Iris share "Misc" from Messages/Miscellaneous.
        EXPECT_EQ(controller.get_page_name(c.item), c.group) << narrow(c.group);
    }

    struct LabelCase {
        std::shared_ptr<property_element> element;
        std::wstring label;
    };
    // Where the key is missing, Iris's single value row falls back to the item name passed in
    // ("IrisItem"), while Focus's rows, which have their own group, fall back to the element
    // names.
    for (const auto& c : std::vector<LabelCase>{{gamma_value, L"Gamma value"},
                                                {gain_value, L"Gain value"},
                                                {iris_value, L"IrisItem"},
                                                {focus_value, L"FocusCam"},
                                                {focus_auto, L"FocusAutoCam"}}) {
        const auto item = c.element->owner;
        EXPECT_EQ(controller.get_element_name(c.element, helper::utf8_to_wstring(item->name)),
                  c.label)
            << narrow(c.label);
    }
    EXPECT_TRUE(captured.contains("Missing localization key: Properties/Focus/Auto"));
}

// The dock is built again for every device, format and language change: a key the language
// file lacks is logged the first time only.
TEST_F(PropertyViewControllerTest, AMissingKeyIsLoggedOnce) {
    CameraTree camera(log);
    PropertyViewController controller(&view);
    LogCapture captured;
    controller.reset(device(camera.tree));
    // The second reset builds the whole dock again for another device with the same missing keys.
    controller.reset(device(camera.tree, L"other"));
    const auto lines = captured.lines();
    const auto count = [&](const std::string& key) {
        return std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
            // rfind(..., 0) == 0 is a prefix test; the trailing newline makes it match only the
            // exact key, so a longer key with the same start is not counted.
            return line.rfind("error|Missing localization key: " + key + "\n", 0) == 0;
        });
    };
    for (const char* key : {"Properties/Gain/Auto", "Properties/Gain/GainAutoUpperLimit"}) {
        EXPECT_EQ(count(key), 1) << key << "\n" << captured.text();
    }
    // Properties/Exposure/Item exists in the file, so it must never be logged.
    EXPECT_EQ(count("Properties/Exposure/Item"), 0);
}

TEST_F(PropertyViewControllerTest, HiddenItemTypesNeverReachTheDockAndTheOrderIsTheSources) {
    TreeBuilder tree(log);
    // Two of the five types are hidden; the three left must come out in the order the source
    // listed them, not sorted.
    for (auto [name, type] : std::vector<std::pair<std::string, property_item_type>>{
             {"Zoom", property_item_type::Zoom},
             {"Unknown", property_item_type::Unknown},
             {"Gamma", property_item_type::Gamma},
             {"OverrideScanningMode", property_item_type::OverrideScanningMode},
             {"Hue", property_item_type::Hue}}) {
        auto item = tree.item(name, "Color", type);
        tree.add<FakeRange>(tree.element(item, name, property_element_type::Value), 1);
    }
    PropertyViewController controller(&view);
    // A null device gives no properties rather than failing.
    EXPECT_TRUE(controller.visibleProperties(nullptr).empty());
    std::vector<std::string> names;
    for (const auto& item : controller.visibleProperties(device(tree))) {
        names.push_back(item->name);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Zoom", "Gamma", "Hue"}));
}

TEST_F(PropertyViewControllerTest,
       ASourceWithoutItemsBuildsItsListOnceAndAnEmptyOneGivesAnEmptyDock) {
    auto source = std::make_shared<FakeSource>();
    auto camera = std::make_shared<app::VideoDeviceController>(source, 1);
    camera->opened = true;
    PropertyViewController controller(&view);
    // The source has no items, so reset asks it to build them once and the dock gets only its
    // frame of calls: no pages and no rows.
    controller.reset(camera);
    EXPECT_EQ(source->init_calls, 1);
    EXPECT_EQ(view.calls, (Calls{"beginUpdate", "clear", "updateLayout", "endUpdate"}));

    // With the items still empty, the next reset asks the source again (init_calls becomes 2);
    // build_tree makes the fake fill the tree this time, so rows appear.
    source->build_tree = true;
    source->property_items.clear();
    controller.reset(camera);
    EXPECT_EQ(source->init_calls, 2);
    EXPECT_FALSE(view.rows.empty());
}

// --- building the dock -------------------------------------------------------------------------

TEST_F(PropertyViewControllerTest,
       BuildsPagesFirstThenTheOpenPagesRowsThenTheOthersWithoutWriting) {
    CameraTree camera(log);
    // The Color page holds the first item, so it is the one opened.
    std::rotate(camera.tree.items.begin(), camera.tree.items.end() - 1, camera.tree.items.end());
    PropertyViewController controller(&view);
    controller.reset(device(camera.tree));

    // Gamma is a single element and lands in Misc; the Color page's row is added right after its
    // page, before the other pages, and the Exposure page's rows follow selectCategory in item
    // order, Auto before Value within the Exposure group.
    EXPECT_EQ(view.calls, (Calls{
                              "beginUpdate",
                              "clear",
                              "addPage:Color page/Misc",
                              "addRange:Color page/Misc/Gamma value",
                              "addPage:Exposure page/Exposure group",
                              "addPage:Exposure page/Gain group",
                              "selectCategory:Color page",
                              "addList:Exposure page/Exposure group/Auto exposure",
                              "addExposure:Exposure page/Exposure group/Exposure time",
                              "addSwitch:Exposure page/Gain group/GainAuto",
                              "addAbs:Exposure page/Gain group/Gain value",
                              "addRange:Exposure page/Gain group/GainAutoUpperLimit",
                              "updateLayout",
                              "endUpdate",
                          }));
    // One record per row built: Gamma, exposure auto, exposure time, gain auto, gain value and
    // gain limit.
    EXPECT_EQ(controller.parameters.size(), 6u);
    // Building sets float rows twice (minimum, then value): nothing reaches the camera.
    EXPECT_TRUE(log.empty()) << log.front();
}

TEST_F(PropertyViewControllerTest, RowsFollowTheInterfaceKindsAndTakeRangesOnce) {
    CameraTree camera(log);
    auto& tree = camera.tree;
    // Switch and float on one element: a check box. A push element: a button.
    auto roi = tree.item("AutoRoi", "Exposure", property_item_type::AutoRoi);
    // This element carries both a float and a switch interface; only the switch becomes a row.
    auto both = tree.element(roi, "RoiEnable", property_element_type::AutoRoiEnable);
    tree.add<FakeAbs>(both, 1.0f);
    auto both_switch = tree.add<FakeSwitch>(both, true);
    auto push_element = tree.element(roi, "RoiPreset", property_element_type::AutoRoiPreset);
    auto push = std::make_shared<FakePush>(push_element.get(), log);
    push_element->interfaces.push_back(push);
    tree.element(roi, "Empty", property_element_type::AutoRoiLeft); // no interface: no row
    // An unavailable exposure time still gets a row, built disabled.
    camera.time->is_available = false;

    PropertyViewController controller(&view);
    controller.reset(device(tree));

    auto exposure = view.row<FakeExposureRow>("Exposure time");
    ASSERT_TRUE(exposure);
    EXPECT_EQ(exposure->dim, zorgx::ValueDimFunction::Logarithmic);
    // The row was set twice during building, first 0.0 and then the value 0.01.
    EXPECT_EQ(exposure->values_set, (std::vector<float>{0.0f, 0.01f}));
    EXPECT_FALSE(exposure->enabled);

    auto gain = view.row<FakeAbsRow>("Gain value");
    ASSERT_TRUE(gain);
    EXPECT_EQ(gain->suffix, L"dB");
    EXPECT_EQ(gain->dim, zorgx::ValueDimFunction::Linear);
    EXPECT_EQ(gain->value, 2.0f);
    auto limit = view.row<FakeRangeRow>("GainAutoUpperLimit");
    ASSERT_TRUE(limit);
    EXPECT_EQ(limit->value, 40);
    EXPECT_EQ(limit->minimum, -100000);
    EXPECT_EQ(limit->maximum, 100000);

    auto automatic = view.row<FakeListRow>("Auto exposure");
    ASSERT_TRUE(automatic);
    EXPECT_EQ(automatic->entries, (std::vector<std::wstring>{L"Off", L"Continuous"}));
    EXPECT_EQ(automatic->current, L"Off");

    EXPECT_TRUE(view.row<FakeSwitchRow>("RoiEnable"));
    EXPECT_FALSE(view.row<FakeAbsRow>("RoiEnable"));
    EXPECT_TRUE(view.row<FakePushRow>("RoiPreset"));
    // Eight rows: the six of the camera tree plus RoiEnable and RoiPreset; the element without
    // interfaces adds none.
    EXPECT_EQ(view.labels().size(), 8u);
    EXPECT_EQ(controller.parameters.size(), 8u);
    EXPECT_TRUE(log.empty());
}

// Whatever the list order, Auto, OnePush, Value, AutoReference, AutoMaxValueAuto, AutoMaxValue and
// AutoMinValue come in that order, and the upper-limit-auto element is placed after them.
TEST_F(PropertyViewControllerTest, RowsOfAnItemComeInTheirFixedOrder) {
    TreeBuilder tree(log);
    auto item = tree.item("Focus", "Lens", property_item_type::Focus);
    // Elements in ascending type order, as the model keeps them.
    for (auto [name, type] : std::vector<std::pair<std::string, property_element_type>>{
             {"A-Auto", property_element_type::Auto},
             {"B-OnePush", property_element_type::OnePush},
             {"C-Value", property_element_type::Value},
             {"D-AutoReference", property_element_type::AutoReference},
             {"E-UpperLimitAuto", property_element_type::Exposure_Auto_Upper_Limit_Auto},
             {"F-MaxAuto", property_element_type::AutoMaxValueAuto},
             {"G-Max", property_element_type::AutoMaxValue},
             {"H-Min", property_element_type::AutoMinValue}}) {
        tree.add<FakeRange>(tree.element(item, name, type), 1);
    }
    // Auto moved to the end, so the order cannot come from the list alone.
    std::swap(item->elements[0], item->elements[7]);

    PropertyViewController controller(&view);
    controller.reset(device(tree));
    EXPECT_EQ(view.labels(),
              (std::vector<std::string>{"A-Auto", "B-OnePush", "C-Value", "D-AutoReference",
                                        "F-MaxAuto", "G-Max", "H-Min", "E-UpperLimitAuto"}));

    // Without AutoMaxValueAuto, AutoMaxValue keeps its place among the rest.
    TreeBuilder second(log);
    auto other = second.item("Iris", "Lens", property_item_type::Iris);
    for (auto [name, type] : std::vector<std::pair<std::string, property_element_type>>{
             {"Limit", property_element_type::Exposure_Auto_Upper_Limit},
             {"Max", property_element_type::AutoMaxValue},
             {"Min", property_element_type::AutoMinValue},
             {"Value", property_element_type::Value}}) {
        second.add<FakeRange>(second.element(other, name, type), 1);
    }
    // Here Value comes first and the upper limit before Max and Min, which keep their relative
    // order.
    controller.reset(device(second, L"other"));
    EXPECT_EQ(view.labels(), (std::vector<std::string>{"Value", "Limit", "Max", "Min"}));
}

TEST_F(PropertyViewControllerTest, ARowWithoutHandleLeavesNoRecord) {
    CameraTree camera(log);
    // The fake view returns no handle for any row, so the controller must keep no record and later
    // refreshes have nothing to write.
    view.refuse_rows = true;
    PropertyViewController controller(&view);
    controller.reset(device(camera.tree));
    EXPECT_TRUE(controller.parameters.empty());
    controller.updateItems();
    EXPECT_TRUE(log.empty());
}

// --- edits and refreshes ---------------------------------------------------------------------

TEST_F(PropertyViewControllerTest, EditsWriteToTheCameraAndRefreshTheirGroupAsTheirKindSays) {
    CameraTree camera(log);
    PropertyViewController controller(&view);
    controller.reset(device(camera.tree));
    auto gain = view.row<FakeAbsRow>("Gain value");
    auto limit = view.row<FakeRangeRow>("GainAutoUpperLimit");
    auto gain_auto = view.row<FakeSwitchRow>("GainAuto");
    auto automatic = view.row<FakeListRow>("Auto exposure");
    auto exposure = view.row<FakeExposureRow>("Exposure time");
    // Building already read the gain value; later counts are taken relative to this.
    const int built = camera.gain_value->updates;

    // Float and integer rows write and refresh nothing.
    gain->edit(3.5f);
    limit->edit(30);
    // Each edit writes only its own property; the gain value's update count stays the same and no
    // timeout is queued.
    EXPECT_EQ(log, (Log{"Gain=3.500000", "GainAutoUpperLimit=30"}));
    EXPECT_EQ(camera.gain_value->updates, built);
    EXPECT_EQ(controller.timeoutCount(), 0u);

    // A switch writes, refreshes the rest of its item at once (the camera changed the gain and
    // locked it), and 9 more times 500 ms apart.
    log.clear();
    // The camera now reports a new gain and locks it, as if the automatic had taken over.
    camera.gain_value->value = 6.0f;
    camera.gain_value->is_available = false;
    gain_auto->edit(true);
    EXPECT_EQ(log, (Log{"GainAuto=1"}));
    EXPECT_EQ(gain->value, 6.0f);
    EXPECT_FALSE(gain->enabled);
    EXPECT_EQ(camera.gain_value->updates, built + 1);
    // Passes run at 501 ms, 1001 ms and so on after start; twelve passes cover the nine 500 ms
    // refreshes, after which no timeout is left.
    const std::int64_t start = app::TimeoutController::now();
    for (int pass = 1; pass <= 12; ++pass) {
        controller.runTimeouts(start + pass * 500 + 1);
    }
    EXPECT_EQ(camera.gain_value->updates, built + 1 + 9);
    // The refreshes read the camera; they never write the values back.
    EXPECT_EQ(log, (Log{"GainAuto=1"}));
    EXPECT_EQ(controller.timeoutCount(), 0u);

    // A list writes, refreshes at once and once more.
    log.clear();
    // The exposure time changes as if the automatic had moved it, so the immediate refresh must
    // show 0.02.
    camera.time->value = 0.02f;
    automatic->edit(L"Continuous");
    EXPECT_EQ(log, (Log{"ExposureAuto=Continuous"}));
    EXPECT_EQ(exposure->value, 0.02f);
    // One refresh is left for later; a time far past start runs it and empties the queue.
    EXPECT_EQ(controller.timeoutCount(), 1u);
    controller.runTimeouts(start + 100000);
    EXPECT_EQ(controller.timeoutCount(), 0u);

    // The exposure row writes and only redraws itself on the next tick.
    log.clear();
    // updateItems reads the now-available state, so the exposure row is enabled before the edit.
    camera.time->is_available = true;
    controller.updateItems();
    exposure->edit(0.5f);
    EXPECT_EQ(log, (Log{"ExposureTime=0.500000"}));
    // The edit writes but the row is not redrawn until updateDialog runs on the next tick.
    EXPECT_EQ(exposure->redraws, 0);
    controller.updateDialog();
    EXPECT_EQ(exposure->redraws, 1);
    EXPECT_EQ(controller.timeoutCount(), 0u);
}

TEST_F(PropertyViewControllerTest, PushButtonRefreshesItsGroupNineTimesAfterTheClick) {
    TreeBuilder tree(log);
    auto focus = tree.item("Focus", "Lens", property_item_type::Focus);
    auto once = tree.element(focus, "FocusOnePush", property_element_type::OnePush);
    auto push = std::make_shared<FakePush>(once.get(), log);
    once->interfaces.push_back(push);
    auto value =
        tree.add<CountingAbs>(tree.element(focus, "Focus", property_element_type::Value), 1.0f);
    PropertyViewController controller(&view);
    auto camera = device(tree);
    controller.reset(camera);
    const int built = value->updates;

    // The fake push logs "push"; the click writes but refreshes nothing at once, unlike a switch.
    view.row<FakePushRow>("FocusOnePush")->click();
    EXPECT_EQ(log, (Log{"push"}));
    EXPECT_EQ(value->updates, built);
    const std::int64_t start = app::TimeoutController::now();
    controller.runTimeouts(start + 501);
    EXPECT_EQ(value->updates, built + 1);
    // While the device is not valid the timer runs down without refreshing.
    camera->opened = false;
    for (int pass = 2; pass <= 12; ++pass) {
        controller.runTimeouts(start + pass * 500 + 1);
    }
    EXPECT_EQ(value->updates, built + 1);
    EXPECT_EQ(controller.timeoutCount(), 0u);
}

TEST_F(PropertyViewControllerTest, AOneShotChoiceShowsWhatTheCameraHoldsOnceItHasEnded) {
    TreeBuilder tree(log);
    auto white = tree.item("WhiteBalance", "Color", property_item_type::WhiteBalance);
    auto mode =
        tree.add<FakeList>(tree.element(white, "BalanceWhiteAuto", property_element_type::Auto),
                           std::string("Continuous"));
    mode->entries = {"Off", "Continuous", "Once"};
    tree.add<FakeAbs>(
        tree.element(white, "BalanceWhiteRed", property_element_type::WhiteBalanceRed), 1.0f);
    PropertyViewController controller(&view);
    controller.reset(device(tree));
    auto row = view.row<FakeListRow>("BalanceWhiteAuto");
    ASSERT_TRUE(row);

    // The list edit writes "Once"; the camera then drops back to Off on its own, and the refresh
    // at +501 ms must show that without writing it back.
    row->edit(L"Once");
    EXPECT_EQ(row->current, L"Once") << "right after the edit the row keeps the user's choice";
    mode->value = "Off"; // the camera balanced once and went back to Off by itself
    const std::int64_t start = app::TimeoutController::now();
    controller.runTimeouts(start + 501);
    EXPECT_EQ(row->current, L"Off");
    EXPECT_EQ(log, (Log{"BalanceWhiteAuto=Once"})) << "showing the camera's value wrote nothing";
}

TEST_F(PropertyViewControllerTest, LockedPropertiesAreNeverWritten) {
    CameraTree camera(log);
    PropertyViewController controller(&view);
    controller.reset(device(camera.tree));
    auto gain = view.row<FakeAbsRow>("Gain value");
    auto limit = view.row<FakeRangeRow>("GainAutoUpperLimit");

    // Locked after the dock was built (the row is still enabled): the edit is dropped and the
    // row shows the camera's value again.
    camera.gain_value->is_available = false;
    camera.gain_limit->is_available = false;
    gain->edit(9.0f);
    limit->edit(1);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(gain->value, 2.0f);
    EXPECT_FALSE(gain->enabled);
    EXPECT_EQ(limit->value, 40);
    EXPECT_FALSE(limit->enabled);
}

TEST_F(PropertyViewControllerTest, RefreshesLeaveTheExcludedRowAndOtherItemsAlone) {
    CameraTree camera(log);
    PropertyViewController controller(&view);
    controller.reset(device(camera.tree));
    camera.gain_value->value = 8.0f;
    camera.gain_limit->value = 7;
    camera.gamma_value->value = 120;
    camera.time->value = 0.25f;

    // The gain value's own interface is passed as the one to skip, so only the gain limit is
    // reread; the gain row keeps 2.0 and rows of other items keep their old values.
    controller.update_property_item_group(property_item_type::Gain, camera.gain_value.get());
    EXPECT_EQ(view.row<FakeAbsRow>("Gain value")->value, 2.0f);
    EXPECT_EQ(view.row<FakeRangeRow>("GainAutoUpperLimit")->value, 7);
    EXPECT_EQ(view.row<FakeRangeRow>("Gamma value")->value, 100);
    EXPECT_EQ(view.row<FakeExposureRow>("Exposure time")->value, 0.01f);
    EXPECT_TRUE(log.empty());
}

// --- life cycle ------------------------------------------------------------------------------

TEST_F(PropertyViewControllerTest, UpdateAndResetRefreshEveryRowOnlyWhileTheDeviceIsValid) {
    CameraTree camera(log);
    PropertyViewController controller(&view);
    auto cam = device(camera.tree);
    controller.reset(cam);
    camera.gamma_value->value = 150;
    camera.automatic->value = "Continuous";
    camera.gain_limit->is_available = false;

    // With the device invalid both Update and Reset do nothing: no row changes and no write.
    cam->opened = false;
    view.onUpdate(&view);
    view.onReset(&view);
    EXPECT_EQ(view.row<FakeRangeRow>("Gamma value")->value, 100);
    EXPECT_TRUE(log.empty());

    cam->opened = true;
    // Update rereads every row, including list and enabled state, without writing anything.
    view.onUpdate(&view);
    EXPECT_EQ(view.row<FakeRangeRow>("Gamma value")->value, 150);
    EXPECT_EQ(view.row<FakeListRow>("Auto exposure")->current, L"Continuous");
    EXPECT_FALSE(view.row<FakeRangeRow>("GainAutoUpperLimit")->enabled);
    EXPECT_TRUE(log.empty()) << "Update wrote to the camera";

    // Reset puts the camera's properties back to their defaults, then shows them.
    view.onReset(&view);
    EXPECT_EQ(view.row<FakeRangeRow>("Gamma value")->value, 100);
    EXPECT_EQ(view.row<FakeListRow>("Auto exposure")->current, L"Off");
    // Only the two properties changed above appear as writes; the locked limit is not written.
    EXPECT_EQ(log, (Log{"ExposureAuto=Off", "Gamma=100"}));
}

TEST_F(PropertyViewControllerTest, EachDeviceReopensThePageThatWasOpenWhenTheDockLeftIt) {
    CameraTree first(log);
    CameraTree second(log);
    PropertyViewController controller(&view);
    auto a = device(first.tree, L"A");
    auto b = device(second.tree, L"B");

    controller.reset(a);
    // The first reset for a device opens the page of its first item.
    EXPECT_EQ(view.selected, L"Exposure page");
    view.selected = L"Color page"; // the user opens another page
    controller.reset(a);
    EXPECT_EQ(view.selected, L"Color page");

    controller.reset(b); // first time: the page of its first item
    EXPECT_EQ(view.selected, L"Exposure page");
    // Leaving B with no page open makes B fall back to the page of its first item on the next
    // reset.
    view.selected = L""; // no page open as the dock leaves B
    controller.reset(a);
    EXPECT_EQ(view.selected, L"Color page");
    controller.reset(b);
    EXPECT_EQ(view.selected, L"Exposure page");
    // One remembered page per device name, A and B.
    EXPECT_EQ(controller.selectedCategories.size(), 2u);
}

TEST_F(PropertyViewControllerTest, ResetDropsPendingRefreshesAndDisposeLetsGo) {
    CameraTree camera(log);
    PropertyViewController controller(&view);
    auto cam = device(camera.tree);
    controller.reset(cam);
    // The switch edit queues its timed refreshes; the reset that follows must drop them.
    view.row<FakeSwitchRow>("GainAuto")->edit(true);
    EXPECT_GT(controller.timeoutCount(), 0u);
    controller.reset(cam);
    EXPECT_EQ(controller.timeoutCount(), 0u);

    controller.dispose();
    EXPECT_TRUE(controller.parameters.empty());
    EXPECT_EQ(controller.view, nullptr);
    EXPECT_EQ(controller.device, nullptr);
    // After dispose the controller holds no reference to the device, so the test's pointer is the
    // last one.
    EXPECT_EQ(cam.use_count(), 1);
}

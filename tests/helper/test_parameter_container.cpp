// The parameter store: declaring parameters of each kind, clamping, getters and setters of the
// wrong kind, list values, order, notifications and copies.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <vector>

#include "helper/parameter_container.h"
#include "log_capture.h"

namespace {

using helper::Parameter;
using helper::ParameterContainer;
using helper::Parametertype;

// A store that records every change notification.
class Store : public testing::Test {
protected:
    // The callback receives the changed Parameter, so recording pointers lets each test check both
    // how many notifications arrived and which objects they named.
    void SetUp() override {
        store.on_change = [this](Parameter* p) { notified.push_back(p); };
    }

    ParameterContainer store;
    // Notified parameters in call order; it starts empty for each test because the fixture is
    // rebuilt per test.
    std::vector<Parameter*> notified;
};

// The three-number form reads as min, max, value, and the value also becomes the default: 20 stays
// although max is 10, and only the later setValue clamps it to 10 and sends exactly one
// notification.
TEST_F(Store, ShortIntFormDoesNotClampAtDeclaration) {
    auto p = store.addIntParameter(L"Gain", 0, 10, 20);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->value, 20);
    EXPECT_EQ(p->defaultValue, 20);
    EXPECT_EQ(p->type, Parametertype::Int);
    EXPECT_EQ(p->owner, &store);
    EXPECT_TRUE(notified.empty()) << "declaring never notifies";

    store.setValue(L"Gain", 20);
    EXPECT_EQ(p->value, 10);
    EXPECT_EQ(notified, std::vector<Parameter*>{p.get()});
}

// The four-number form reads as default, min, max, value, so the default (5) and the current value
// (7) are stored apart.
TEST_F(Store, LongIntForm) {
    auto p = store.addIntParameter(L"Gain", 5, 0, 10, 7);
    EXPECT_EQ(p->defaultValue, 5);
    EXPECT_EQ(p->min, 0);
    EXPECT_EQ(p->max, 10);
    EXPECT_EQ(p->value, 7);
}

// "inv" uses the three-number form, so its min is 10 and its max is 0; every row expects 0 for it
// because the max bound is the one that holds.
TEST_F(Store, IntClamping) {
    auto p = store.addIntParameter(L"i", 0, 0, 10, 5);
    auto inverted = store.addIntParameter(L"inv", 10, 0, 5);
    const struct {
        int set;
        int expected;
        int expected_inverted;
    } cases[] = {
        {5, 5, 0},
        {-1, 0, 0},
        {11, 10, 0},
        {std::numeric_limits<int>::min(), 0, 0},
        {std::numeric_limits<int>::max(), 10, 0},
        {10, 10, 0},
        {0, 0, 0},
    };
    // Both setters run in every row, even when the value does not change, and each one notifies.
    for (const auto& c : cases) {
        store.setValue(L"i", c.set);
        store.setValue(L"inv", c.set);
        EXPECT_EQ(p->value, c.expected) << c.set;
        EXPECT_EQ(inverted->value, c.expected_inverted) << "min above max: max wins, " << c.set;
    }
    // Two notifications per row whatever clamping did: seven rows give fourteen.
    EXPECT_EQ(notified.size(), 2 * std::size(cases));
}

// NaN lands on the min bound 0.0 and infinities land on the bounds; "inv" has min 1 and max 0, so
// it always ends at 0.
TEST_F(Store, FloatClamping) {
    auto p = store.addFloatParameter(L"f", 0.0f, 1.0f, 0.5f);
    auto inverted = store.addFloatParameter(L"inv", 1.0f, 0.0f, 0.5f);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        float set;
        float expected;
    } cases[] = {{nan, 0.0f},    {2.0f, 1.0f}, {-1.0f, 0.0f},
                 {0.25f, 0.25f}, {inf, 1.0f},  {-inf, 0.0f}};
    for (const auto& c : cases) {
        // Setting through the Parameter itself, not the store, still notifies, as the per-row
        // count of two shows.
        p->setValue(c.set);
        EXPECT_EQ(p->value, c.expected) << c.set;
        store.setValue(L"inv", c.set);
        EXPECT_EQ(inverted->value, 0.0f) << c.set;
    }
    EXPECT_EQ(notified.size(), 2 * std::size(cases));
}

// A second declaration with the same name and kind returns an empty result; the first keeps its
// range and value, and neither the list nor the map grows.
TEST_F(Store, RedeclaringSameKindKeepsFirst) {
    auto first = store.addIntParameter(L"x", 0, 10, 3);
    auto second = store.addIntParameter(L"x", 100, 200, 150);
    ASSERT_TRUE(first);
    EXPECT_FALSE(second);
    EXPECT_EQ(first->max, 10);
    EXPECT_EQ(first->value, 3);
    EXPECT_EQ(store.parameterList.size(), 1u);
    EXPECT_EQ(store.parameterMap.size(), 1u);
}

// The same name with another kind throws a runtime_error naming the parameter, and the stored Int
// parameter stays as it was.
TEST_F(Store, RedeclaringOtherKindThrows) {
    store.addIntParameter(L"x", 0, 10, 3);
    try {
        store.addFloatParameter(L"x", 0.0f, 1.0f, 0.5f);
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Parameter already exists with different type: x");
    }
    EXPECT_EQ(store.parameterList.size(), 1u);
    EXPECT_EQ(store.parameterMap.at(L"x")->type, Parametertype::Int);

    // exists is false for an unknown name, true for a matching kind, and throws when the name is
    // held by another kind.
    EXPECT_FALSE(store.exists(L"y", Parametertype::Bool));
    EXPECT_TRUE(store.exists(L"x", Parametertype::Int));
    EXPECT_THROW(store.exists(L"x", Parametertype::Color), std::runtime_error);
}

// Each wrong-kind or unknown-name getter returns zero, false or an empty string and logs one
// warning line; the log is captured after the declarations, so it holds only the getter warnings.
TEST_F(Store, GettersOfWrongKindWarnAndReturnZero) {
    store.addIntParameter(L"Number", 0, 10, 3);
    store.addBoolParameter(L"Flag", true);
    LogCapture log;
    EXPECT_EQ(store.getFloatValue(L"Number"), 0.0f);
    EXPECT_EQ(store.getIntValue(L"Flag"), 0);
    EXPECT_FALSE(store.getBoolValue(L"Number"));
    EXPECT_EQ(store.getColorValue(L"Number"), 0);
    EXPECT_EQ(store.getStringValue(L"Number"), L"");
    EXPECT_EQ(store.getListValue(L"Grüße"), L"");
    EXPECT_EQ(log.text(), "warning|Unknow Float Parameter: Number\n"
                          "warning|Unknown int Parameters: Flag\n"
                          "warning|Unknow BOOL Parameter: Number\n"
                          "warning|Unknow COLOR Parameter: Number\n"
                          "warning|Unknow STRING Parameter: Number\n"
                          "warning|Unknow LIST Parameter: Gr\xC3\xBC\xC3\x9F"
                          "e\n");
}

// With matching kinds each getter returns the stored value and logs nothing; the colour constant
// becomes a negative int and still comes back unchanged.
TEST_F(Store, GettersReturnValues) {
    store.addIntParameter(L"i", 0, 10, 3);
    store.addFloatParameter(L"f", 0.0f, 1.0f, 0.25f);
    store.addBoolParameter(L"b", true);
    store.addColorParameter(L"c", static_cast<int>(0xFF00FF00));
    store.addStringParameter(L"s", L"dflt", L"text");
    store.addListParameter(L"l", {L"A", L"B"}, L"B");
    LogCapture log;
    EXPECT_EQ(store.getIntValue(L"i"), 3);
    EXPECT_EQ(store.getFloatValue(L"f"), 0.25f);
    EXPECT_TRUE(store.getBoolValue(L"b"));
    EXPECT_EQ(store.getColorValue(L"c"), static_cast<int>(0xFF00FF00));
    EXPECT_EQ(store.getStringValue(L"s"), L"text");
    EXPECT_EQ(store.getListValue(L"l"), L"B");
    EXPECT_EQ(log.text(), "");
}

// The overload is picked by the argument's static type: int 1 goes to the int setter, which
// ignores a Bool parameter without notifying.
TEST_F(Store, SetterOverloadFollowsStaticType) {
    auto enabled = store.addBoolParameter(L"Enabled", false);
    store.setValue(L"Enabled", 1); // int overload: not a BOOL setter
    EXPECT_FALSE(enabled->value);
    EXPECT_TRUE(notified.empty());
    store.setValue(L"Enabled", true);
    EXPECT_TRUE(enabled->value);
    EXPECT_EQ(notified.size(), 1u);
}

// The list setter takes only an exact, case-sensitive member of the allowed texts; rejected texts
// neither change the value nor notify.
TEST_F(Store, ListTakesOnlyAllowedTexts) {
    auto list = store.addListParameter(L"Mode", {L"A", L"B"}, L"A");
    store.setValue(L"Mode", std::wstring(L"C"));
    EXPECT_EQ(list->value, L"A");
    EXPECT_TRUE(notified.empty());
    store.setValue(L"Mode", L"b"); // case matters; a wide literal reaches the list setter
    EXPECT_EQ(list->value, L"A");
    EXPECT_TRUE(notified.empty());
    store.setValue(L"Mode", L"B");
    EXPECT_EQ(list->value, L"B");
    EXPECT_EQ(notified.size(), 1u);
    store.setValue(L"Mode", L"B");
    EXPECT_EQ(notified.size(), 2u) << "setting the same value notifies again";
}

// The string setter changes only the value, not the default, and notifies; the colour setter
// changes the value without notifying.
TEST_F(Store, StringAndColorSetters) {
    auto text = store.addStringParameter(L"Name", L"x");
    auto color = store.addColorParameter(L"Color", 5);
    store.setStringValue(L"Name", L"y");
    EXPECT_EQ(text->value, L"y");
    EXPECT_EQ(text->defaultValue, L"x");
    EXPECT_EQ(notified.size(), 1u);
    store.setColorValue(L"Color", -1);
    EXPECT_EQ(color->value, -1);
    EXPECT_EQ(notified.size(), 1u) << "colour changes are not notified";
}

// Unknown names and setters of another kind are dropped without a change, notification or
// exception.
TEST_F(Store, UnknownOrOtherKindSettersAreIgnored) {
    auto i = store.addIntParameter(L"i", 0, 10, 3);
    store.setValue(L"missing", 5);
    store.setValue(L"i", 0.5f);
    store.setValue(L"i", true);
    store.setStringValue(L"i", L"x");
    store.setColorValue(L"i", 9);
    store.setValue(L"i", L"x");
    EXPECT_EQ(i->value, 3);
    EXPECT_TRUE(notified.empty());
}

// parameterList keeps declaration order, while parameterMap iterates in wide-string order, where
// uppercase "C" sorts before lowercase letters.
TEST_F(Store, DeclarationOrderAndNameOrder) {
    store.addIntParameter(L"b", 0, 1, 0);
    store.addIntParameter(L"a", 0, 1, 0);
    store.addIntParameter(L"C", 0, 1, 0);
    std::vector<std::wstring> listed, mapped;
    for (const auto& p : store.parameterList) {
        listed.push_back(p->name);
    }
    for (const auto& [name, p] : store.parameterMap) {
        mapped.push_back(name);
    }
    EXPECT_EQ(listed, (std::vector<std::wstring>{L"b", L"a", L"C"}));
    EXPECT_EQ(mapped, (std::vector<std::wstring>{L"C", L"a", L"b"}));
}

// The new value is stored before the callback runs, so it stays when the callback's exception
// leaves setValue.
TEST_F(Store, ThrowingCallbackKeepsNewValue) {
    auto p = store.addIntParameter(L"i", 0, 10, 3);
    store.on_change = [](Parameter*) { throw std::runtime_error("listener failed"); };
    EXPECT_THROW(store.setValue(L"i", 7), std::runtime_error);
    EXPECT_EQ(p->value, 7);
}

// The copy holds the same Parameter objects: its setValue changes p, owner still names the
// original store, and exactly one notification reaches the fixture's list.
TEST_F(Store, CopySharesParametersWithOriginalOwner) {
    auto p = store.addIntParameter(L"i", 0, 10, 3);
    ParameterContainer copy = store;
    copy.setValue(L"i", 4);
    EXPECT_EQ(p->value, 4);
    EXPECT_EQ(p->owner, &store);
    EXPECT_EQ(notified.size(), 1u);
}

} // namespace

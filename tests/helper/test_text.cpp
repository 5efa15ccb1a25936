#include <gtest/gtest.h>
#include "helper/text.h"
TEST(Text, Placeholder) { EXPECT_EQ(helper::split("a,b", ',').size(), 2u); }

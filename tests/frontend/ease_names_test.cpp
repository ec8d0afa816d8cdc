// The ease names a call may give, and the refusal of every other text.
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "velocitor/frontend/ease.h"

namespace velocitor {
namespace {

TEST(EaseNames, NameTheirEase) {
    EXPECT_EQ(EaseNamed("linear"), RampEase::Linear);
    EXPECT_EQ(EaseNamed("smooth"), RampEase::Smooth);
    EXPECT_EQ(NameOfEase(RampEase::Linear), "linear");
    EXPECT_EQ(NameOfEase(RampEase::Smooth), "smooth");
    EXPECT_EQ(kEaseNames.front().ease, RampEase::Linear);
}

// Names are case-sensitive, whole, and never empty.
TEST(EaseNames, RefuseEveryOtherTextListingTheKnownNames) {
    for (const std::string refused : {"", "Smooth", "LINEAR", " smooth", "smooth ", "ease", "smoothstep"}) {
        try {
            EaseNamed(refused);
            ADD_FAILURE() << "accepted \"" << refused << "\"";
        } catch (const std::invalid_argument& error) {
            EXPECT_EQ(std::string(error.what()), "ease must be \"linear\" or \"smooth\" (got \"" + refused + "\")");
        }
    }
}

}  // namespace
}  // namespace velocitor

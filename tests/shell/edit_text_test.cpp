#include "shell/edit_text.h"

#include <gtest/gtest.h>

#include "pipeline/number_text.h"

namespace pyrelume {
namespace {

TEST(EditInteger, ReadsTheFormsAnEditMayHold) {
    const std::pair<const char*, std::optional<std::int32_t>> cases[] = {
        {"14", 14},
        {"  12", 12},
        {"-5", -5},
        {"+7", 7},
        {"0012", 12},
        {"$1F", 31},
        {"0x10", 16},
        {"-0X10", -16},
        {"2147483647", 2147483647},
        {"-2147483648", INT32_MIN},
        {"$FFFFFFFF", -1},
        {"", std::nullopt},
        {" ", std::nullopt},
        {"12 ", std::nullopt},
        {"1.5", std::nullopt},
        {"abc", std::nullopt},
        {"2147483648", std::nullopt},
        {"99999999999", std::nullopt},
        {"-", std::nullopt},
        {"$", std::nullopt},
        {"0x", std::nullopt},
        {"$100000000", std::nullopt},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(parseEditInteger(text), expected) << '"' << text << '"';
    }
}

TEST(EditNumber, ReadsADecimalNumberAndNothingElse) {
    const std::pair<const char*, std::optional<double>> cases[] = {
        {"0", 0.0},
        {" -12.5 ", -12.5},
        {"+2", 2.0},
        {"5.75", 5.75},
        {".5", 0.5},
        {"", std::nullopt},
        {"  ", std::nullopt},
        {"+-1", std::nullopt},
        {"1e3", std::nullopt},
        {"inf", std::nullopt},
        {"nan", std::nullopt},
        {"1.2.3", std::nullopt},
        {"12 deg", std::nullopt},
        {"-", std::nullopt},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(parseEditNumber(text), expected) << '"' << text << '"';
    }
}

TEST(EditText, TimeStampIsTwelveDigitsAfterAHyphen) {
    std::tm t{};
    t.tm_year = 125;
    t.tm_mon = 2;
    t.tm_mday = 14;
    t.tm_hour = 15;
    t.tm_min = 30;
    t.tm_sec = 45;
    EXPECT_EQ(timeStampSuffix(t), "-250314153045");
    t.tm_year = 100;
    t.tm_mon = 0;
    t.tm_mday = 1;
    t.tm_hour = t.tm_min = t.tm_sec = 0;
    EXPECT_EQ(timeStampSuffix(t), "-000101000000");
}

}  // namespace
}  // namespace pyrelume

// The JSON writer: escaping and nesting.
#include <gtest/gtest.h>

#include "cli/json.h"

namespace retrodisk::cli {
namespace {

TEST(CliJson, StringsAreEscaped) {
    const struct {
        std::string text;
        std::string json;
    } cases[] = {
        {"plain", "\"plain\""},
        {"a\"b\\c", "\"a\\\"b\\\\c\""},
        {"line\nnext\ttab\r", "\"line\\nnext\\ttab\\r\""},
        {std::string("\x01\x1f\x7f", 3), "\"\\u0001\\u001f\\u007f\""},
        {std::string("nul\0in", 6), "\"nul\\u0000in\""},
        {"caf\xc3\xa9 \xe2\x82\xac", "\"caf\xc3\xa9 \xe2\x82\xac\""},       // valid UTF-8 stays
        {"\xff\xfe", "\"\\u00ff\\u00fe\""},                                // stray bytes become code points
        {"\xc3", "\"\\u00c3\""},                                           // a cut sequence too
        {"\xed\xa0\x80", "\"\\u00ed\\u00a0\\u0080\""},                     // no surrogates
        {"PLUSIDEDOS      ", "\"PLUSIDEDOS      \""},
    };
    for (const auto& c : cases) EXPECT_EQ(json_string(c.text), c.json) << c.text;
}

TEST(CliJson, NestedDocument) {
    JsonWriter json;
    json.begin_array();
    // 4294967296 is 2^32, one past the largest 32-bit unsigned value, so the uint64_t overload
    // must print all its digits.
    json.begin_object().key("n").value(std::int32_t{-1}).key("big").value(std::uint64_t{4294967296ull}).end_object();
    json.begin_object().key("list").begin_array().value(true).value(false).null().end_array().key("s").value("x")
        .end_object();
    json.begin_array().end_array();
    json.end_array();
    EXPECT_EQ(json.str(), "[{\"n\":-1,\"big\":4294967296},{\"list\":[true,false,null],\"s\":\"x\"},[]]\n");
}

}  // namespace
}  // namespace retrodisk::cli

// The preparations of the document rows as pure functions of the option
// record, and the tag reference reader.
#include <gtest/gtest.h>

#include "cli/commands/document_rows.h"
#include "cli/commands/tag_ref.h"
#include "cli/flag_scan.h"
#include "scanned_options.h"

namespace zelkor {
namespace {

using test::scanned;

// A missing --out comes back as an empty path, which stands for no output given; a given one is
// passed on unchanged, folder part included.
TEST(DocumentRows, OptionalOutputOnlyWhenGiven) {
    EXPECT_EQ(optional_out(scanned("isolate", {"--nodes", "x"})), std::filesystem::path());
    EXPECT_EQ(optional_out(scanned("isolate", {"--nodes", "x", "--out", "a/b.zelk"})),
              std::filesystem::path("a/b.zelk"));
}

// The values given here differ from the defaults checked at the end, so an option that is dropped
// on the way into the rule shows up. The -5 also shows that a value starting with a dash is read
// as the value of its option.
TEST(DocumentRows, RenameRuleCarriesEveryOption) {
    const RenameRule rule = rename_rule_of(scanned(
        "batch-rename", {"--nodes", "", "--rename-find", "a", "--rename-replace", "b",
                         "--rename-pattern", "{n}-{name}", "--rename-start", "-5",
                         "--rename-step", "3", "--rename-pad", "12", "--rename-strict",
                         "--rename-dry-run"}));
    EXPECT_EQ(rule.find, "a");
    EXPECT_EQ(rule.replace, "b");
    EXPECT_EQ(rule.pattern, "{n}-{name}");
    EXPECT_EQ(rule.start, -5);
    EXPECT_EQ(rule.step, 3);
    EXPECT_EQ(rule.pad, 12);
    EXPECT_TRUE(rule.strict);
    EXPECT_TRUE(rule.dry_run);
    // With no options the numbering starts at 1, steps by 1 and is not padded, and both switches
    // are off.
    const RenameRule plain = rename_rule_of(CliOptions{});
    EXPECT_EQ(plain.start, 1);
    EXPECT_EQ(plain.step, 1);
    EXPECT_EQ(plain.pad, 0);
    EXPECT_FALSE(plain.strict);
    EXPECT_FALSE(plain.dry_run);
}

// The index is read as a wider number and its low 32 bits are taken as signed. 2147483648 is 2^31
// and turns into the smallest 32-bit value, and 4294967295 has all 32 bits set and turns into -1.
TEST(DocumentRows, IndexLowBitsSigned) {
    for (const auto& [text, want] : std::vector<std::pair<std::string, std::int32_t>>{
             {"0", 0}, {"7", 7}, {"2147483647", 2147483647}, {"2147483648", -2147483647 - 1},
             {"4294967295", -1}}) {
        EXPECT_EQ(index_low_bits(scanned("tags", {"--index", text})), want) << text;
    }
    // Without --index the result is 0, the same as for an explicit 0.
    EXPECT_EQ(index_low_bits(CliOptions{}), 0);
}

// The axis is passed on as typed, without being scaled to unit length: 0,2,1 stays 0,2,1.
TEST(DocumentRows, DimAutoAxisDefaultsToX) {
    EXPECT_EQ(dim_auto_axis(CliOptions{}), (Vec3{1, 0, 0}));
    EXPECT_EQ(dim_auto_axis(scanned("dim-auto", {"--axis", "0,0,-1"})), (Vec3{0, 0, -1}));
    EXPECT_EQ(dim_auto_axis(scanned("dim-auto", {"--axis", "0,2,1"})), (Vec3{0, 2, 1}));
    EXPECT_FALSE(scanned("dim-auto", {"--no-overall"}).overall);
}

// The node gate passes an empty --nodes and refuses a missing one.
TEST(DocumentRows, NodeGate) {
    // Relies on the node gate being the first entry of each of the three tables. An entry placed
    // before it would make this test examine the wrong check.
    for (const auto* checks : {&kAlignNodesChecks, &kBatchRenameChecks, &kIsolateChecks}) {
        EXPECT_FALSE((*checks)[0].test(CliOptions{}));
        EXPECT_TRUE((*checks)[0].test(scanned("isolate", {"--nodes", ""})));
    }
    // Compares the start of the message, so the text after it can change freely.
    EXPECT_EQ(std::string(kIsolateChecks[0].message).rfind("isolate requires --nodes TEXT", 0),
              0u);
}

// A text that reads completely as a 64-bit integer is an index; anything else is looked up as a
// tag name. Leading spaces and a plus sign are accepted, but a trailing space or letters make it a
// name. For -9223372036854775808, which is -2^63, the low 32 bits are zero, hence index 0.
TEST(TagRef, IndexOrName) {
    Document doc;
    doc.tags = {Tag{"Layer0", true}, Tag{"Walls", true}, Tag{"12", true}};
    struct Case {
        const char* text;
        bool ok;
        std::int32_t index;
    };
    const Case cases[] = {
        {"2", true, 2},
        {"9", true, 9},  // not compared with the tag count
        {"-1", true, -1},
        {"  +1", true, 1},
        {"4294967297", true, 1},   // the low 32 bits
        {"4294967295", true, -1},  // all bits set: the no-tag index
        {"-9223372036854775808", true, 0},
        {"9223372036854775808", false, -1},  // past int64: a name, and no tag has it
        {"Walls", true, 1},
        {"3abc", false, -1},
        {"1 ", false, -1},
        {"", false, -1},
        {"-", false, -1},
    };
    for (const Case& c : cases) {
        // Starts from a value that no case expects. A failed lookup has to overwrite it with -1,
        // so callers do not keep their old index.
        std::int32_t index = 77;
        EXPECT_EQ(parse_tag_ref(doc, c.text, index), c.ok) << c.text;
        EXPECT_EQ(index, c.index) << c.text;
    }
}

}  // namespace
}  // namespace zelkor

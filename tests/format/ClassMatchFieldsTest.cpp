// The classes and agreement columns of refits.tsv: the header, the fields
// written for each kind of matching, and the reading back that refuses what
// a cut or a foreign file leaves.

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "format/ClassMatchFields.h"
#include "format/RunTable.h"

namespace {

namespace cf = korvane::class_fields;
namespace rt = korvane::run_table;

TEST(ClassMatchFieldsTest, RefitHeaderAndLineAddTheTwoColumnsOnly) {
    EXPECT_EQ(
        "sample\tbound\titerations\tended\tlargest_change\trelative_bound_change\t"
        "cpu_seconds\tmarks\tclasses\tagreement",
        rt::refitHeaderLine());
    // Fields left unset show their defaults in the line below: 0 iterations, the ending limit, a
    // largest change of 0 and NA for the relative change.
    rt::Row row;
    row.number = 4;
    row.bound = -10.25;
    row.cpuSeconds = 0.5;
    const std::string runLine = rt::rowLine(row, 10);
    EXPECT_EQ("4\t-10.2500000000\t0\tlimit\t0\tNA\t0.500\t-\n", runLine);
    // A row without a matching still gets both columns, as a dash and NA, so every refit line has
    // ten fields.
    EXPECT_EQ("4\t-10.2500000000\t0\tlimit\t0\tNA\t0.500\t-\t-\tNA\n", rt::refitRowLine(row, 10));
    // The list is written only for a matching that is also reordered, hence both flags. The
    // agreement 0.5 is written with six decimals, 0.500000.
    row.classes.matched = true;
    row.classes.reordered = true;
    row.classes.refitClass = {1, 0};
    row.classes.agreement = 0.5;
    EXPECT_EQ(runLine, rt::rowLine(row, 10));  // the runs tables do not change
    const std::string expected =
        "4\t-10.2500000000\t0\tlimit\t0\tNA\t0.500\t-\treordered:1,0\t0.500000\n";
    EXPECT_EQ(expected, rt::refitRowLine(row, 10));
    // With or without the line end of rowLine.
    EXPECT_EQ(expected, rt::withClassFields(runLine.substr(0, runLine.size() - 1), "reordered:1,0",
                                            "0.500000"));
}

// The members after valid are read only for valid cases. An empty refitClass in a matched case
// stands for classes that kept their order.
struct FieldsCase {
    const char* name;
    const char* classes;
    const char* agreement;
    bool valid;
    bool matched;
    std::vector<uint32_t> refitClass;  // when reordered
    double agreementValue;
};

// Lets GoogleTest print the case by its name; it has to stay in the namespace of FieldsCase to be
// found.
void PrintTo(const FieldsCase& c, std::ostream* os) {
    *os << c.name;
}

class ClassFieldsParseTest : public testing::TestWithParam<FieldsCase> {};

TEST_P(ClassFieldsParseTest, ReadsWhatTheWriterWritesOnly) {
    const FieldsCase& c = GetParam();
    cf::ClassFields fields;
    // An assertion, since the checks below make sense only if the parser's verdict was the
    // expected one.
    ASSERT_EQ(c.valid, cf::parseClassFields(c.classes, c.agreement, fields))
        << "'" << c.classes << "' '" << c.agreement << "'";
    // After a refusal nothing is required of the contents of fields.
    if (!c.valid) return;
    EXPECT_EQ(c.matched, fields.matched);
    // The reordered flag has no column of its own in the case: it must be set exactly when a list
    // is expected.
    EXPECT_EQ(!c.refitClass.empty(), fields.reordered);
    EXPECT_EQ(c.refitClass, fields.refitClass);
    // For a dash with NA there is no agreement to compare, so its value is left open.
    if (c.matched) {
        // Exact comparison works because the text and the literal are the same decimal number and
        // give the same double.
        EXPECT_EQ(c.agreementValue, fields.agreement);
    }
    // What is read writes back as it was.
    EXPECT_EQ(std::string(c.classes), cf::classesField(fields));
    EXPECT_EQ(std::string(c.agreement), cf::agreementField(fields));
}

// The refusals need more than a length check: -0.10000 and 1.0e-001 are eight characters long,
// just like a proper 0.100000. A list of K classes must hold each of 0 to K - 1 once, so 2,0 fails
// because 2 is out of range for two entries. The identity is refused because the writer says kept
// for it, and 01,0 because it would be written back as 1,0. The ends of the range, 0.000000 and
// 1.000000, are valid.
INSTANTIATE_TEST_SUITE_P(
    Cases, ClassFieldsParseTest,
    testing::Values(
        FieldsCase{"NotMatched", "-", "NA", true, false, {}, 0.0},
        FieldsCase{"Kept", "kept", "0.987654", true, true, {}, 0.987654},
        FieldsCase{"KeptWhole", "kept", "1.000000", true, true, {}, 1.0},
        FieldsCase{"Reordered", "reordered:2,0,1", "0.400000", true, true, {2, 0, 1}, 0.4},
        FieldsCase{"ReorderedTenClasses",
                   "reordered:9,1,2,3,4,5,6,7,8,0",
                   "0.000000",
                   true,
                   true,
                   {9, 1, 2, 3, 4, 5, 6, 7, 8, 0},
                   0.0},
        // A dash goes with NA, a matching with a number.
        FieldsCase{"DashWithNumber", "-", "0.500000", false, false, {}, 0.0},
        FieldsCase{"KeptWithoutNumber", "kept", "NA", false, false, {}, 0.0},
        // Agreements cut short, or not written by the writer.
        FieldsCase{"AgreementCut", "kept", "0.98", false, false, {}, 0.0},
        FieldsCase{"AgreementAboveOne", "kept", "1.000001", false, false, {}, 0.0},
        FieldsCase{"AgreementNegative", "kept", "-0.10000", false, false, {}, 0.0},
        FieldsCase{"AgreementExponent", "kept", "1.0e-001", false, false, {}, 0.0},
        // Reorderings that are no permutation, or no reordering.
        FieldsCase{"ListCutShort", "reordered:2,0", "0.500000", false, false, {}, 0.0},
        FieldsCase{"RepeatedClass", "reordered:1,1", "0.500000", false, false, {}, 0.0},
        FieldsCase{"IdentityList", "reordered:0,1,2", "0.500000", false, false, {}, 0.0},
        FieldsCase{"OneClass", "reordered:0", "0.500000", false, false, {}, 0.0},
        FieldsCase{"EmptyList", "reordered:", "0.500000", false, false, {}, 0.0},
        FieldsCase{"TrailingComma", "reordered:1,0,", "0.500000", false, false, {}, 0.0},
        FieldsCase{"LeadingZero", "reordered:01,0", "0.500000", false, false, {}, 0.0},
        FieldsCase{"SignedClass", "reordered:-1,0", "0.500000", false, false, {}, 0.0},
        FieldsCase{"UnknownWord", "swapped", "0.500000", false, false, {}, 0.0},
        FieldsCase{"EmptyFields", "", "", false, false, {}, 0.0}),
    [](const testing::TestParamInfo<FieldsCase>& param) { return std::string(param.param.name); });

}  // namespace

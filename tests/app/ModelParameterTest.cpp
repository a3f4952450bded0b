/*
 * Checks that one number in a model document can be read and set through a JSON pointer, and that
 * a pointer which leads to no number raises a ModelError carrying that pointer.
 */
#include <gtest/gtest.h>

#include "model/ModelFile.h"
#include "model/ModelParameter.h"

using namespace welltest::app;

TEST(ModelParameter, ReadsAndSetsNumbersByPointerAndRefusesTheRest) {
    nlohmann::json doc = nlohmann::json::parse(R"({ "reservoir": { "permeability": 20, "porosity": 0.2 },
        "wells": [ { "name": "W1", "skin": 3, "flowPeriods": [ { "duration": 24, "rate": 50 } ] } ] })");
    EXPECT_EQ(modelNumber(doc, "/reservoir/permeability"), 20.0);
    setModelNumber(doc, "/wells/0/skin", -1.5);
    EXPECT_EQ(doc["wells"][0]["skin"], -1.5);
    setModelNumber(doc, "/wells/0/flowPeriods/0/rate", 80.0);
    // The setter was given the double 80.0, so it has to store a whole number as an integer,
    // whereas -1.5 above keeps its fraction.
    EXPECT_TRUE(doc["wells"][0]["flowPeriods"][0]["rate"].is_number_integer());

    struct Bad {
        const char* pointer;
        const char* says;
    };
    // In order: no leading slash, an absent field, index 3 in an array of one, a string, and an
    // object.
    for (const Bad& b : {Bad{"reservoir/permeability", "not a JSON pointer"}, Bad{"/reservoir/thickness", "no such field"},
                         Bad{"/wells/3/skin", "no such field"}, Bad{"/wells/0/name", "not a number"},
                         Bad{"/wells/0", "not a number"}}) {
        try {
            setModelNumber(doc, b.pointer, 1.0);
            ADD_FAILURE() << b.pointer << " was accepted";
        } catch (const ModelError& e) {
            EXPECT_EQ(e.path(), b.pointer);
            EXPECT_NE(std::string(e.what()).find(b.says), std::string::npos) << e.what();
        }
    }
}

// The fields of AtlasGIS layers from the committed fixtures: "Name" and "Code" of each
// feature's stored text, their widths, and their values read again from the file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "readers/atlasgis/atlas_source.h"
#include "tests/readers/atlasgis/atlas_fixtures.h"

namespace {

using namespace atlas_test;

TEST(AtlasFields, EveryLayerHasNameAndCodeWithTheWidthsOfItsTexts)
{
    CAtlasSource source;
    ASSERT_TRUE(source.Open(FixturePath("states", ".agf").string())) << source.FailureReason();
    // The widths are those of the longest text: 11 for "Springfield", 2 for "01", and 0 where no
    // feature has a code. The deleted "Gone" of the states fixture must not appear among the
    // names.
    struct Case {
        const char* layer;
        int nameWidth, codeWidth;
        std::vector<std::string> names, codes;
    };
    // "01", 0x04, "Alabama" is the one stored text with a code.
    const Case cases[] = {
        {"States", 7, 2, {"Alabama", "Texas"}, {"01", ""}},
        {"Rivers", 5, 0, {"Nile", "Ferry", "Canal", "Dyke"}, {"", "", "", ""}},
        {"Cities", 11, 0, {"Springfield", ""}, {"", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layer);
        const CMapLayer* layer = nullptr;
        // Found by name, so the cases do not depend on the order of the layers.
        for (const CMapLayer& l : source.Layers())
            if (l.name == c.layer)
                layer = &l;
        ASSERT_NE(layer, nullptr);
        ASSERT_EQ(layer->fields.size(), 2u);
        EXPECT_EQ(layer->fields[0], (CLayerField{"Name", FieldType::Char, c.nameWidth, 0}));
        EXPECT_EQ(layer->fields[1], (CLayerField{"Code", FieldType::Char, c.codeWidth, 0}));
        std::vector<std::string> values;
        std::string why;
        // The field is asked for as "name" and below as "CODE", so case must not matter. The same
        // vector is used for both, so a call has to replace its contents, not add to them.
        ASSERT_TRUE(layer->ReadFieldValues("name", values, why)) << why;
        EXPECT_EQ(values, c.names);
        ASSERT_TRUE(layer->ReadFieldValues("CODE", values, why)) << why;
        EXPECT_EQ(values, c.codes);
        EXPECT_FALSE(layer->ReadFieldValues("ID", values, why));
    }
    std::string why;
    ASSERT_TRUE(source.NameFeaturesBy(0, "Code", why)) << why;
    EXPECT_EQ(source.Layers()[0].name, "States");  // AtlasGIS layers keep their own names
    EXPECT_EQ(source.Layers()[0].features[0].name, "01");
}

TEST(AtlasFields, AChangedGeographicFileIsRefused)
{
    // The process id keeps test runs at the same time out of each other's directory. Ids are
    // reused, so anything an earlier run left there is removed first.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("tintara_atlas_fields_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    for (const char* ext : {".agf", ".aif"})
        std::filesystem::copy_file(FixturePath("counties", ext), dir / (std::string("counties") + ext));
    CAtlasSource source;
    ASSERT_TRUE(source.Open((dir / "counties.agf").string())) << source.FailureReason();
    // The temporary stream closes at the end of this statement, so the extra byte is in the file
    // before the values are read.
    std::ofstream(dir / "counties.agf", std::ios::app) << "x";
    std::vector<std::string> values;
    std::string why;
    // The values are read from the file on demand, so they could come from the wrong place once it
    // has changed. The call must fail and say why.
    EXPECT_FALSE(source.Layers()[0].ReadFieldValues("Name", values, why));
    EXPECT_NE(why.find("changed since it was read"), std::string::npos) << why;
    std::filesystem::remove_all(dir);
}

}  // namespace

// The attribute fields of MapInfo layers: the schema and the values of GDAL-written
// tables checked against GDAL's own listing of them (typed.ogrinfo.txt, written by
// ogrinfo beside the table), naming features by a chosen field, layer names of tables
// opened together, and values read again from files that changed.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <sstream>

#include "platform/com/bstr.h"
#include "tests/readers/mapinfo/mapinfo_fixtures.h"

using namespace mi_test;

namespace {

// ogrinfo's listing: the field lines ("name: Type (width.precision)") and, per feature,
// "name (Type) = value" (a null field has no line).
struct OgrListing {
    struct Field {
        std::string name, type;
        int width = 0, precision = 0;
    };
    std::vector<Field> fields;
    std::vector<std::map<std::string, std::string>> features;
};

OgrListing ReadOgrListing(const std::filesystem::path& path)
{
    OgrListing listing;
    std::ifstream in(path);
    std::string line;
    const std::regex field(R"(^(\w+): (\w+) \((\d+)\.(\d+)\)$)");
    const std::regex value(R"(^  (\w+) \((\w+)\) = (.*)$)");
    std::smatch m;
    while (std::getline(in, line)) {
        if (std::regex_match(line, m, field)) {
            listing.fields.push_back({m[1], m[2], std::stoi(m[3]), std::stoi(m[4])});
        } else if (line.starts_with("OGRFeature(")) {
            listing.features.emplace_back();
        } else if (!listing.features.empty() && std::regex_match(line, m, value)) {
            listing.features.back()[m[1]] = m[3];
        }
    }
    return listing;
}

std::vector<std::string> Names(const CMapLayer& layer)
{
    std::vector<std::string> names;
    for (const CFeatureEntry& f : layer.features)
        names.push_back(f.name.Str());
    return names;
}

}  // namespace

TEST(MapInfoFields, SchemaOfAGdalTableAsOgrinfoListsIt)
{
    const OgrListing ogr = ReadOgrListing(GdalDir() / "typed.ogrinfo.txt");
    ASSERT_EQ(ogr.fields.size(), 8u);
    CMapInfoSource source;
    ASSERT_TRUE(source.Open(Quoted(GdalDir() / "typed.tab"))) << source.FailureReason();
    const std::vector<CLayerField>& fields = source.Layers()[0].fields;
    ASSERT_EQ(fields.size(), ogr.fields.size());
    // OGR's types of MapInfo's: String for Char, Real for Decimal (its width and
    // decimals) and Float (0.0), Integer, Date (OGR gives its text form's width, 10:
    // the table declares none). GDAL writes a boolean as "Integer (1)": MapInfo's
    // Integer takes no width, so it reads as 0 where OGR keeps the 1.
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const OgrListing::Field& o = ogr.fields[i];
        SCOPED_TRACE(o.name);
        EXPECT_EQ(fields[i].name, o.name);
        const std::string type(FieldTypeName(fields[i].type));
        if (o.type == "String") {
            EXPECT_EQ(type, "Char");
            EXPECT_EQ(fields[i].width, o.width);
        } else if (o.type == "Real") {
            EXPECT_EQ(type, o.width > 0 ? "Decimal" : "Float");
            EXPECT_EQ(fields[i].width, o.width);
            EXPECT_EQ(fields[i].decimals, o.precision);
        } else if (o.type == "Integer") {
            EXPECT_EQ(type, "Integer");
            EXPECT_EQ(fields[i].width, 0);
        } else {
            EXPECT_EQ(o.type, "Date");
            EXPECT_EQ(type, "Date");
            EXPECT_EQ(fields[i].width, 0);
        }
    }
}

TEST(MapInfoFields, ValuesOfEveryFieldAsOgrinfoListsThem)
{
    const OgrListing ogr = ReadOgrListing(GdalDir() / "typed.ogrinfo.txt");
    ASSERT_EQ(ogr.features.size(), 3u);
    CMapInfoSource source;
    ASSERT_TRUE(source.Open(Quoted(GdalDir() / "typed.tab"))) << source.FailureReason();
    const CMapLayer& layer = source.Layers()[0];
    for (const OgrListing::Field& f : ogr.fields) {
        SCOPED_TRACE(f.name);
        std::vector<std::string> values;
        std::string why;
        ASSERT_TRUE(layer.ReadFieldValues(f.name, values, why)) << why;
        ASSERT_EQ(values.size(), ogr.features.size());
        for (std::size_t i = 0; i < values.size(); ++i) {
            const auto it = ogr.features[i].find(f.name);
            // A null date has no line; names come out in UTF-8 there, ANSI here; dates
            // as YYYY/MM/DD there, YYYY-MM-DD here.
            std::string expected = it == ogr.features[i].end() ? std::string() : it->second;
            if (f.type == "Date")
                std::replace(expected.begin(), expected.end(), '/', '-');
            EXPECT_EQ(AnsiToUtf8(values[i]), expected) << "feature " << i + 1;
        }
    }
}

TEST(MapInfoFields, FeaturesNamedByAChosenField)
{
    // GDAL wrote iso_a3 first: the reader's rule (the first Char field) names by codes.
    CMapInfoSource source;
    ASSERT_TRUE(source.Open(Quoted(GdalDir() / "south-america-codes.tab"))) << source.FailureReason();
    const CMapLayer& layer = source.Layers()[0];
    EXPECT_EQ(layer.name, "iso_a3");
    ASSERT_EQ(layer.features.size(), 13u);
    EXPECT_EQ(layer.features[0].name, "ARG");
    std::string why;
    ASSERT_TRUE(source.NameFeaturesBy(0, "NAME", why)) << why;
    EXPECT_EQ(layer.name, "name");
    const std::vector<std::string> names = Names(layer);
    EXPECT_EQ(names[0], "Argentina");
    EXPECT_NE(std::find(names.begin(), names.end(), "Brazil"), names.end());
    // Back to the codes, and refusals that change nothing.
    ASSERT_TRUE(source.NameFeaturesBy(0, "iso_a3", why)) << why;
    EXPECT_EQ(layer.features[0].name, "ARG");
    EXPECT_FALSE(source.NameFeaturesBy(0, "iso", why));
    EXPECT_EQ(why, "the layer has no field \"iso\"");
    EXPECT_EQ(layer.features[0].name, "ARG");
}

TEST(MapInfoFields, TablesWithTheSameNameFieldGiveLayersNamedAfterThem)
{
    CMapInfoSource source;
    ASSERT_TRUE(source.Open(Quoted(GdalDir() / "south-america.tab") + " " + Quoted(SamplesDir() / "world.tab") + " " +
                            Quoted(GdalDir() / "south-america-codes.tab")))
        << source.FailureReason();
    ASSERT_EQ(source.Layers().size(), 3u);
    EXPECT_EQ(source.Layers()[0].name, "south-america");
    EXPECT_EQ(source.Layers()[1].name, "world");
    EXPECT_EQ(source.Layers()[2].name, "iso_a3");  // named by a field no other layer is
    std::string why;
    ASSERT_TRUE(source.NameFeaturesBy(1, "iso_a3", why)) << why;
    EXPECT_EQ(source.Layers()[1].name, "world");  // not named after its name field any more
    EXPECT_EQ(source.Layers()[1].features[0].name, "FJI");

    // Two layers whose name fields differ, until the first is named by the second's.
    source.Close();
    ASSERT_TRUE(
        source.Open(Quoted(GdalDir() / "south-america.tab") + " " + Quoted(GdalDir() / "south-america-codes.tab")));
    ASSERT_EQ(source.Layers().size(), 2u);
    EXPECT_EQ(source.Layers()[0].name, "name");
    EXPECT_EQ(source.Layers()[1].name, "iso_a3");
    ASSERT_TRUE(source.NameFeaturesBy(0, "ISO_A3", why)) << why;
    EXPECT_EQ(source.Layers()[0].name, "south-america");
    EXPECT_EQ(source.Layers()[1].name, "south-america-codes");
}

class MapInfoFieldFiles : public ScratchTest {};

TEST_F(MapInfoFieldFiles, ValuesOfAChangedOrMissingAttributeFileAreRefused)
{
    for (const char* ext : {".tab", ".dat", ".map", ".id"})
        std::filesystem::copy_file(GdalDir() / (std::string("typed") + ext), dir / (std::string("typed") + ext));
    CMapInfoSource source;
    ASSERT_TRUE(source.Open(Quoted(dir / "typed.tab"))) << source.FailureReason();
    std::vector<std::string> values;
    std::string why;
    ASSERT_TRUE(source.Layers()[0].ReadFieldValues("count", values, why)) << why;
    EXPECT_EQ(values, (std::vector<std::string>{"67059887", "47076781", "83132799"}));

    std::ofstream(dir / "typed.dat", std::ios::app) << "more";
    EXPECT_FALSE(source.Layers()[0].ReadFieldValues("count", values, why));
    EXPECT_NE(why.find("changed since the table was read"), std::string::npos) << why;
    EXPECT_TRUE(values.empty());
    std::filesystem::remove(dir / "typed.dat");
    EXPECT_FALSE(source.Layers()[0].ReadFieldValues("count", values, why));
    EXPECT_NE(why.find("can no longer be read"), std::string::npos) << why;
}

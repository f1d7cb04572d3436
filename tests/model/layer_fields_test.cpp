/*
 * Checks how a layer's table columns are read and how they become feature and layer names. A fake
 * reader builds each value from the field name and the feature index, so an expected string tells
 * which column and row it came from. TableLayer makes a two-feature layer that the tests either
 * read directly or hand to a source. Tests of renaming compare the names and the source's
 * generation counter before and after, so that a refused request can be shown to leave both alone.
 */
#include "model/layer_fields.h"

#include <gtest/gtest.h>

#include <memory>

#include "model/data_source.h"
#include "model/layer.h"

namespace {

// Answers every column with "<field>:<feature index>", or fails when told to.
class CFakeValues : public CFieldValueReader {
public:
    bool fail = false;
    bool ReadColumn(const CLayerField& field, std::size_t featureCount, std::vector<std::string>& values,
                    std::string& why) const override
    {
        // Gives a reason but no values; ReadFieldValues is expected to pass that reason on
        // unchanged.
        if (fail) {
            why = "gone";
            return false;
        }
        // Appends instead of assigning. The name used is the one stored in the layer's field,
        // which is why a request for "ISO_A3" yields "iso_a3:0".
        for (std::size_t i = 0; i < featureCount; ++i)
            values.push_back(field.name + ":" + std::to_string(i));
        return true;
    }
};

class CHandFilledSource : public CSpatialDataSource {
public:
    bool Open(const std::string&) override { return false; }
};

CMapLayer TableLayer(const std::string& table, std::shared_ptr<const CFieldValueReader> values)
{
    // The layer name equals nameField, the state in which naming the features by another field
    // renames the layer as well.
    CMapLayer layer("name");
    layer.nameField = "name";
    layer.tableName = table;
    layer.fields = {
        {"name", FieldType::Char, 40, 0}, {"iso_a3", FieldType::Char, 3, 0}, {"pop_est", FieldType::Float, 0, 0}};
    layer.fieldValues = std::move(values);
    layer.AddFeature(nullptr, "France");
    layer.AddFeature(nullptr, "Spain");
    return layer;
}

TEST(LayerFields, TypeNamesAndNumericTypes)
{
    const struct {
        FieldType type;
        const char* name;
        bool numeric;
    } cases[] = {
        {FieldType::Char, "Char", false},        {FieldType::Integer, "Integer", true},
        {FieldType::Smallint, "Smallint", true}, {FieldType::Decimal, "Decimal", true},
        {FieldType::Float, "Float", true},       {FieldType::Date, "Date", false},
        {FieldType::Logical, "Logical", false},  {FieldType::Other, "Other", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FieldTypeName(c.type), c.name);
        EXPECT_EQ(IsNumericFieldType(c.type), c.numeric) << c.name;
    }
}

TEST(LayerFields, ValuesAreReadByFieldNameWithoutRegardToCase)
{
    const CMapLayer layer = TableLayer("world", std::make_shared<CFakeValues>());
    std::vector<std::string> values;
    std::string why;
    ASSERT_TRUE(layer.ReadFieldValues("ISO_A3", values, why)) << why;
    EXPECT_EQ(values, (std::vector<std::string>{"iso_a3:0", "iso_a3:1"}));
}

TEST(LayerFields, UnknownFieldsAndUnreadableValuesAreRefused)
{
    auto failing = std::make_shared<CFakeValues>();
    failing->fail = true;
    CMapLayer layer = TableLayer("world", failing);
    // Starts with leftover content, so the empty check below shows that a refused read clears the
    // vector.
    std::vector<std::string> values{"stale"};
    std::string why;
    EXPECT_FALSE(layer.ReadFieldValues("pop", values, why));
    EXPECT_EQ(why, "the layer has no field \"pop\"");
    EXPECT_TRUE(values.empty());
    EXPECT_FALSE(layer.ReadFieldValues("name", values, why));
    EXPECT_EQ(why, "gone");
    // A layer without a reader has to refuse the read too, even for a field it does have.
    layer.fieldValues = nullptr;
    EXPECT_FALSE(layer.ReadFieldValues("name", values, why));
}

TEST(LayerFields, NamingFeaturesByAFieldRenamesThemAndALayerNamedAfterTheOldField)
{
    CHandFilledSource source;
    source.AddLayer(TableLayer("world", std::make_shared<CFakeValues>()));
    const std::uint64_t before = source.Generation();
    std::string why;
    ASSERT_TRUE(source.NameFeaturesBy(0, "ISO_A3", why)) << why;
    const CMapLayer& layer = source.Layers()[0];
    EXPECT_EQ(layer.features[0].name, "iso_a3:0");
    EXPECT_EQ(layer.features[1].name, "iso_a3:1");
    EXPECT_EQ(layer.name, "iso_a3");  // the field's own spelling
    EXPECT_EQ(layer.nameField, "iso_a3");
    EXPECT_NE(source.Generation(), before);

    // A layer with a name of its own keeps it.
    source.EditLayer(0).name = "Countries";
    // nameField is "iso_a3" by now while the layer is called "Countries", so only the features are
    // renamed.
    ASSERT_TRUE(source.NameFeaturesBy(0, "name", why)) << why;
    EXPECT_EQ(source.Layers()[0].name, "Countries");
    EXPECT_EQ(source.Layers()[0].features[0].name, "name:0");
}

TEST(LayerFields, NamingByAnUnknownFieldChangesNothing)
{
    CHandFilledSource source;
    source.AddLayer(TableLayer("world", std::make_shared<CFakeValues>()));
    const std::uint64_t before = source.Generation();
    std::string why;
    EXPECT_FALSE(source.NameFeaturesBy(0, "pop", why));
    // Index 1 is one past the only layer; the field name is valid, so the refusal comes from the
    // index.
    EXPECT_FALSE(source.NameFeaturesBy(1, "name", why));
    EXPECT_EQ(source.Layers()[0].features[0].name, "France");
    EXPECT_EQ(source.Generation(), before);
}

TEST(LayerFields, LayersSharingANameAreNamedAfterTheirTables)
{
    CHandFilledSource source;
    source.AddLayer(TableLayer("world", nullptr));
    source.AddLayer(TableLayer("europe", nullptr));
    CMapLayer drawing("NAME");  // shares the name without regard to case, knows no table
    source.AddLayer(std::move(drawing));
    CMapLayer alone("rivers");
    alone.tableName = "rivers_table";
    source.AddLayer(std::move(alone));
    // Three names are equal when case is ignored. The two with tables take the table names, "NAME"
    // has no table name to take, and "rivers" keeps its name despite having a table because no
    // other layer shares it.
    source.DistinctLayerNames();
    EXPECT_EQ(source.Layers()[0].name, "world");
    EXPECT_EQ(source.Layers()[1].name, "europe");
    EXPECT_EQ(source.Layers()[2].name, "NAME");
    EXPECT_EQ(source.Layers()[3].name, "rivers");
}

}  // namespace

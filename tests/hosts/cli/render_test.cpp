// `tintara render`: its command line, and the whole command run on the samples.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "hosts/cli/render_options.h"

namespace {

using tintara::cli::ParseRenderOptions;
using tintara::cli::ParseResult;
using tintara::cli::PropertyPut;
using tintara::cli::RenderFormat;
using tintara::cli::RenderOptions;

struct Parsed {
    ParseResult result;
    RenderOptions options;
    std::string error;
};

Parsed Parse(const std::vector<const char*>& args)
{
    std::vector<std::string> storage{"render"};
    storage.insert(storage.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& s : storage)
        argv.push_back(s.data());
    Parsed p;
    p.result = ParseRenderOptions(int(argv.size()), argv.data(), p.options, p.error);
    return p;
}

TEST(RenderOptions, DefaultsAndOutputFormats)
{
    struct Case {
        const char* output;
        RenderFormat format;
    };
    for (const Case& c : {Case{"a.png", RenderFormat::Png}, Case{"dir/B.SVG", RenderFormat::Svg},
                          Case{"c.Pdf", RenderFormat::Pdf}}) {
        Parsed p = Parse({"w.tab", "-o", c.output});
        ASSERT_EQ(p.result, ParseResult::Ok) << c.output << ": " << p.error;
        EXPECT_EQ(p.options.format, c.format) << c.output;
        EXPECT_EQ(p.options.output, c.output);
        EXPECT_EQ(p.options.width, 800);
        EXPECT_EQ(p.options.height, 600);
        EXPECT_EQ(p.options.spatialDataName, "w.tab");
        EXPECT_FALSE(p.options.spatialDataType);
        EXPECT_TRUE(p.options.puts.empty());
    }
}

TEST(RenderOptions, EveryOptionIsTaken)
{
    Parsed p = Parse({"--type", "AtlasGIS", "--data", "d.tsv", "--properties", "in.form", "--set",
                      "ZoomAmount=3", "--bins", "7", "--bin-algorithm", "equal-count", "--color-algorithm",
                      "caBlues", "--reverse", "--keep-aspect", "--back-color", "#336699", "--scale", "1.5",
                      "--center", "-10.5,20", "--size", "320x200", "--save-properties", "out.form",
                      "--output=x.svg", "\"a.tab\" \"b.tab\""});
    ASSERT_EQ(p.result, ParseResult::Ok) << p.error;
    const RenderOptions& o = p.options;
    EXPECT_EQ(o.spatialDataType, "AtlasGIS");
    EXPECT_EQ(o.spatialDataName, "\"a.tab\" \"b.tab\"");
    EXPECT_EQ(o.dataFile, "d.tsv");
    EXPECT_EQ(o.loadProperties, "in.form");
    EXPECT_EQ(o.saveProperties, "out.form");
    ASSERT_TRUE(o.center);
    EXPECT_EQ(o.center->first, -10.5);
    EXPECT_EQ(o.center->second, 20.0);
    EXPECT_EQ(o.width, 320);
    EXPECT_EQ(o.height, 200);
    EXPECT_EQ(o.format, RenderFormat::Svg);
    // The shorthands become puts by automation name, in the order given; algorithm
    // names become their constants' values.
    std::vector<PropertyPut> expected{{"ZoomAmount", "3"},         {"BinCount", "7"},
                                      {"BinAlgorithm", "2"},       {"ColorAlgorithm", "1"},
                                      {"ReverseColorOrder", "True"}, {"KeepAspect", "True"},
                                      {"BackColor", "#336699"},    {"ScaleFactor", "1.5"}};
    EXPECT_EQ(o.puts, expected);
}

TEST(RenderOptions, ValuesTheControlChecksArePassedOn)
{
    // Ranges are the control's to check (with its own messages), so numbers outside
    // them are not usage errors.
    struct Case {
        std::vector<const char*> args;
        PropertyPut put;
    };
    const Case cases[] = {
        {{"--bins", "17"}, {"BinCount", "17"}},
        {{"--bins", "0"}, {"BinCount", "0"}},
        {{"--bin-algorithm", "6"}, {"BinAlgorithm", "6"}},
        {{"--bin-algorithm", "-1"}, {"BinAlgorithm", "-1"}},
        {{"--color-algorithm", "8"}, {"ColorAlgorithm", "8"}},
        {{"--color-algorithm", "REDS"}, {"ColorAlgorithm", "0"}},
        {{"--bin-algorithm", "baManualExactMatch"}, {"BinAlgorithm", "5"}},
        {{"--scale", "0"}, {"ScaleFactor", "0"}},
        {{"--scale", "-2"}, {"ScaleFactor", "-2"}},
        {{"--set", "BinCount=99"}, {"BinCount", "99"}},
        {{"--set", "SpatialDataName="}, {"SpatialDataName", ""}},
        {{"--set", "SpatialDataType=Map=Info"}, {"SpatialDataType", "Map=Info"}},
    };
    for (const Case& c : cases) {
        std::vector<const char*> args(c.args);
        args.insert(args.end(), {"-o", "x.png"});
        Parsed p = Parse(args);
        ASSERT_EQ(p.result, ParseResult::Ok) << args[0] << " " << args[1] << ": " << p.error;
        ASSERT_EQ(p.options.puts.size(), 1u);
        EXPECT_EQ(p.options.puts[0], c.put);
    }
}

TEST(RenderOptions, BadUsageSaysWhatIsWrong)
{
    struct Case {
        std::vector<const char*> args;
        const char* errorPart;
    };
    const Case cases[] = {
        {{"w.tab"}, "no output"},
        {{"w.tab", "-o"}, "-o needs a value"},
        {{"w.tab", "-o", "x.jpg"}, "must end in .png, .svg or .pdf"},
        {{"w.tab", "-o", "png"}, "must end in .png"},
        {{"w.tab", "--output="}, "no output"},
        {{"a.tab", "b.tab", "-o", "x.png"}, "more than one spatial data name"},
        {{"--", "a.tab", "b.tab", "-o", "x.png"}, "more than one spatial data name"},
        {{"w.tab", "-o", "x.png", "--frobnicate"}, "unknown option --frobnicate"},
        {{"w.tab", "-o", "x.png", "-q"}, "unknown option -q"},
        {{"w.tab", "-o", "x.png", "--bins", "many"}, "--bins needs a whole number"},
        {{"w.tab", "-o", "x.png", "--bins", "99999999999"}, "--bins needs a whole number"},
        {{"w.tab", "-o", "x.png", "--bins"}, "--bins needs a value"},
        {{"w.tab", "-o", "x.png", "--bin-algorithm", "jenks"}, "unknown bin algorithm 'jenks'"},
        {{"w.tab", "-o", "x.png", "--color-algorithm", "purple"}, "unknown colour algorithm 'purple'"},
        {{"w.tab", "-o", "x.png", "--scale", "big"}, "--scale needs a number"},
        {{"w.tab", "-o", "x.png", "--scale", "inf"}, "--scale needs a number"},
        {{"w.tab", "-o", "x.png", "--scale", "nan"}, "--scale needs a number"},
        {{"w.tab", "-o", "x.png", "--center", "3"}, "--center needs X,Y"},
        {{"w.tab", "-o", "x.png", "--center", "3,north"}, "--center needs X,Y"},
        {{"w.tab", "-o", "x.png", "--size", "800"}, "--size needs WxH"},
        {{"w.tab", "-o", "x.png", "--size", "0x600"}, "--size needs WxH"},
        {{"w.tab", "-o", "x.png", "--size", "800x-1"}, "--size needs WxH"},
        {{"w.tab", "-o", "x.png", "--size", "16385x10"}, "--size needs WxH"},
        {{"w.tab", "-o", "x.png", "--size", "80x60x2"}, "--size needs WxH"},
        {{"w.tab", "-o", "x.png", "--set", "BinCount"}, "--set needs Property=Value"},
        {{"w.tab", "-o", "x.png", "--set", "=5"}, "--set needs Property=Value"},
        {{"w.tab", "-o", "x.png", "--reverse=1"}, "--reverse takes no value"},
        {{"w.tab", "-o", "x.png", "--keep-aspect=no"}, "--keep-aspect takes no value"},
        {{"w.tab", "-o", "x.png", "--back-color", "red"}, "--back-color needs #RRGGBB"},
        {{"w.tab", "-o", "x.png", "--back-color", "#12345"}, "--back-color needs #RRGGBB"},
        {{"w.tab", "-o", "x.png", "--data"}, "--data needs a value"},
    };
    for (const Case& c : cases) {
        std::string line;
        for (const char* a : c.args)
            line += std::string(a) + " ";
        Parsed p = Parse(c.args);
        EXPECT_EQ(p.result, ParseResult::BadUsage) << line;
        EXPECT_NE(p.error.find(c.errorPart), std::string::npos) << line << "-> " << p.error;
        EXPECT_EQ(p.error.find('\n'), std::string::npos) << "one line: " << p.error;
    }
}

TEST(RenderOptions, HelpWinsAndDocumentsEveryOption)
{
    EXPECT_EQ(Parse({"--help"}).result, ParseResult::Help);
    EXPECT_EQ(Parse({"w.tab", "-h", "--bins", "x"}).result, ParseResult::Help);
    // After "--" everything is a name, even what looks like an option.
    Parsed p = Parse({"-o", "x.png", "--", "--odd-name.tab"});
    ASSERT_EQ(p.result, ParseResult::Ok) << p.error;
    EXPECT_EQ(p.options.spatialDataName, "--odd-name.tab");

    std::string usage = tintara::cli::RenderUsage();
    for (const char* option :
         {"--type", "NAME", "--data", "--properties", "--set", "--bins", "--bin-algorithm", "--color-algorithm",
          "--reverse", "--keep-aspect", "--back-color", "--scale", "--center", "--size", "--save-properties",
          "-o", "--help", "800x600", ".png", ".svg", ".pdf"})
        EXPECT_NE(usage.find(option), std::string::npos) << option;
}

}  // namespace

// `tintara render`: its command line, and the whole command run on the samples.
#include <gtest/gtest.h>

#include "cli_run.h"

#include <QByteArray>
#include <QColor>
#include <QFile>
#include <QImage>
#include <QStringList>
#include <QTemporaryDir>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "hosts/cli/render_options.h"
#include "platform/olectl/property_bag.h"

namespace {

using tintara::cli::ParseRenderOptions;
using tintara::cli::ParseResult;
using tintara::cli::PropertyPut;
using tintara::cli::RenderFormat;
using tintara::cli::RenderOptions;

// What one parse gave, kept together so that a test can look at the options after a success and at
// the error text after a failure.
struct Parsed {
    ParseResult result;
    RenderOptions options;
    std::string error;
};

// Runs the parser in this process on "render" followed by args, without starting the command. The
// local strings end with this call, so whatever the options keep for the tests must be their own
// copy.
Parsed Parse(const std::vector<const char*>& args)
{
    std::vector<std::string> storage{"render"};
    storage.insert(storage.end(), args.begin(), args.end());
    // The parser takes writable char pointers, hence the copies in storage. The pointers are
    // gathered only once storage is complete: adding a string later could move the others and
    // leave the earlier pointers dangling.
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
    for (const Case& c :
         {Case{"a.png", RenderFormat::Png}, Case{"dir/B.SVG", RenderFormat::Svg}, Case{"c.Pdf", RenderFormat::Pdf}}) {
        // The format follows from the ending of the output name, whatever its case: dir/B.SVG
        // gives Svg and c.Pdf gives Pdf, while the name itself is kept as typed.
        Parsed p = Parse({"w.tab", "-o", c.output});
        ASSERT_EQ(p.result, ParseResult::Ok) << c.output << ": " << p.error;
        EXPECT_EQ(p.options.format, c.format) << c.output;
        EXPECT_EQ(p.options.output, c.output);
        // The size used without --size. The help text has to name the same 800x600, which
        // HelpWinsAndDocumentsEveryOption looks for.
        EXPECT_EQ(p.options.width, 800);
        EXPECT_EQ(p.options.height, 600);
        EXPECT_EQ(p.options.spatialDataName, "w.tab");
        // Without --type the field stays unset instead of naming a default type, and no put is
        // made on the user's behalf.
        EXPECT_FALSE(p.options.spatialDataType);
        EXPECT_TRUE(p.options.puts.empty());
    }
}

TEST(RenderOptions, EveryOptionIsTaken)
{
    // Two values here are easy to misread: "-10.5,20" begins with a minus sign yet must be taken
    // as the value of --center, not as an option, and the last argument is one name although it
    // holds two quoted files. --output=x.svg tries the form with the value attached.
    Parsed p = Parse({"--type",
                      "AtlasGIS",
                      "--data",
                      "d.tsv",
                      "--properties",
                      "in.form",
                      "--set",
                      "ZoomAmount=3",
                      "--bins",
                      "7",
                      "--bin-algorithm",
                      "equal-count",
                      "--color-algorithm",
                      "caBlues",
                      "--reverse",
                      "--keep-aspect",
                      "--back-color",
                      "#336699",
                      "--scale",
                      "1.5",
                      "--center",
                      "-10.5,20",
                      "--size",
                      "320x200",
                      "--save-properties",
                      "out.form",
                      "--output=x.svg",
                      "\"a.tab\" \"b.tab\""});
    ASSERT_EQ(p.result, ParseResult::Ok) << p.error;
    const RenderOptions& o = p.options;
    EXPECT_EQ(o.spatialDataType, "AtlasGIS");
    // The parser hands the quoted list on whole, quotes included; it does not split it into files.
    EXPECT_EQ(o.spatialDataName, "\"a.tab\" \"b.tab\"");
    EXPECT_EQ(o.dataFile, "d.tsv");
    EXPECT_EQ(o.loadProperties, "in.form");
    EXPECT_EQ(o.saveProperties, "out.form");
    // The centre is kept as a pair of numbers and not as a put. The check must stop the test when
    // it is missing, since the next lines dereference it.
    ASSERT_TRUE(o.center);
    EXPECT_EQ(o.center->first, -10.5);
    EXPECT_EQ(o.center->second, 20.0);
    EXPECT_EQ(o.width, 320);
    EXPECT_EQ(o.height, 200);
    EXPECT_EQ(o.format, RenderFormat::Svg);
    // The shorthands become puts by automation name, in the order given; algorithm
    // names become their constants' values.
    std::vector<PropertyPut> expected{
        {"ZoomAmount", "3"},           {"BinCount", "7"},      {"BinAlgorithm", "2"},    {"ColorAlgorithm", "1"},
        {"ReverseColorOrder", "True"}, {"KeepAspect", "True"}, {"BackColor", "#336699"}, {"ScaleFactor", "1.5"}};
    // The vectors are compared in length, order and content. ZoomAmount stands first because its
    // --set came first, equal-count has become 2 and caBlues 1, and the switches have become the
    // text True. An option with its own field, such as --size or --center, would fail the test if
    // it made a put as well.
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
    // An algorithm may be given as a number or as a name in any case: REDS gives 0. The numbers 6
    // and 8 are one past the last constants, 5 and 7, and still pass. --set splits at the first
    // equals sign, so SpatialDataType=Map=Info gives the value Map=Info, and nothing after the
    // sign gives an empty value that still counts as a put. --bins is tried at its upper limit,
    // 16: the option itself refuses 17, while BinCount=99 through --set goes on to the control.
    const Case cases[] = {
        {{"--bins", "16"}, {"BinCount", "16"}},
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
        // An output is added because a parse without one is bad usage. No spatial data name is
        // added, and the result is still Ok: the parser leaves that to the command, which reports
        // "no spatial data" when no name comes from anywhere.
        args.insert(args.end(), {"-o", "x.png"});
        Parsed p = Parse(args);
        ASSERT_EQ(p.result, ParseResult::Ok) << args[0] << " " << args[1] << ": " << p.error;
        // Stops the test before puts[0] is read from an empty vector.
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
    // Some refusals are less plain than others. An output called "png" has no ending, so it is
    // refused like x.jpg. The words inf and nan are refused although common number parsers take
    // them, and 99999999999 is a whole number but does not fit 32 bits. A side of --size is
    // bounded at both ends: 0, -1 and 16385 all fail. A switch refuses any attached value, so
    // --keep-aspect=no cannot be taken for turning it on.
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
        // The arguments joined into one text, used only to tell the cases apart when one fails.
        std::string line;
        for (const char* a : c.args)
            line += std::string(a) + " ";
        Parsed p = Parse(c.args);
        EXPECT_EQ(p.result, ParseResult::BadUsage) << line;
        // Only a part of the message is fixed here, so the words around it may change. The check
        // after it holds for all the cases: the error must not contain a line break.
        EXPECT_NE(p.error.find(c.errorPart), std::string::npos) << line << "-> " << p.error;
        EXPECT_EQ(p.error.find('\n'), std::string::npos) << "one line: " << p.error;
    }
}

TEST(RenderOptions, HelpWinsAndDocumentsEveryOption)
{
    // Neither command line names an output, which would otherwise be bad usage. In the second, the
    // unusable "--bins x" after -h does not turn the result into an error either.
    EXPECT_EQ(Parse({"--help"}).result, ParseResult::Help);
    EXPECT_EQ(Parse({"w.tab", "-h", "--bins", "x"}).result, ParseResult::Help);
    // After "--" everything is a name, even what looks like an option.
    Parsed p = Parse({"-o", "x.png", "--", "--odd-name.tab"});
    ASSERT_EQ(p.result, ParseResult::Ok) << p.error;
    EXPECT_EQ(p.options.spatialDataName, "--odd-name.tab");

    // The usage text is searched for a list kept by hand, so a new option is covered only once it
    // is added below. Besides the options, the list holds the default size and the three endings
    // that choose a format.
    std::string usage = tintara::cli::RenderUsage();
    for (const char* option : {"--type",
                               "NAME",
                               "--data",
                               "--properties",
                               "--set",
                               "--bins",
                               "--bin-algorithm",
                               "--color-algorithm",
                               "--reverse",
                               "--keep-aspect",
                               "--back-color",
                               "--scale",
                               "--center",
                               "--size",
                               "--save-properties",
                               "-o",
                               "--help",
                               "800x600",
                               ".png",
                               ".svg",
                               ".pdf"})
        EXPECT_NE(usage.find(option), std::string::npos) << option;
}

// --- the whole command --------------------------------------------------------------

struct CommandRun {
    // Stands until a run fills it in; -1 is not a status that the tests accept.
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Runs the command through RunTintara and turns both outputs into std::string, so that the tests
// can use find and rfind on them and gtest prints them as text.
CommandRun Tintara(const QStringList& args)
{
    const CliRun run = RunTintara(args);
    return CommandRun{run.exitCode, run.out.toStdString(), run.err.toStdString()};
}

// The macro has to expand to a string literal, because the compiler joins it with the literal next
// to it.
QString Sample(const char* name)
{
    return QStringLiteral(TINTARA_SOURCE_DIR "/samples/") + QLatin1String(name);
}

// Gives a colour as "#rrggbb". The tests compare these texts instead of the raw values, so alpha
// plays no part and a failure prints colours that can be read.
QString Describe(QRgb c)
{
    return QColor(c).name();
}

// samples/world.tab spans 360 x 173.64513 degrees (-180..180, -90..83.64513; ogrinfo),
// stored in millionths of a degree. Painted at 1600 x 1200 with KeepAspect the map is
// 1600 x 772 pixels (771.76 rounds up), centred: rows 214 to 985; without it the map
// fills the picture.
constexpr int kWidth = 1600;
// The picture's width and height are written once more, as text, in the --size of RenderWorld. The
// two must change together, and the placements below with them.
constexpr int kHeight = 1200;
// Where the map lies in the picture: its first pixel row and its height in rows. The map takes the
// full width in both placements, so no column is kept.
struct Placement {
    double top, height;
};
// The bands share what the map leaves over: (1200 - 772) / 2 = 214 rows above it and as many
// below.
constexpr Placement kLetterboxed{214, 772};
constexpr Placement kFilled{0, kHeight};

// Reads the pixel at a longitude and latitude given in degrees. Rows grow downwards and latitudes
// upwards, so the row is measured from the map's northern edge. France at 2.5, 46.5 gives x =
// 182.5 / 360 * 1600 = 811; its row is 214 + 0.2139 * 772 = 379 when letterboxed and 0.2139 * 1200
// = 256 when filled. The longitude must stay below 180, which would give column 1600, one past the
// last.
QRgb At(const QImage& image, Placement view, double lon, double lat)
{
    const int x = int((lon + 180.0) / 360.0 * kWidth);
    const int y = int(view.top + (83.64513 - lat) / 173.64513 * view.height);
    return image.pixel(x, y);
}

// The colours of caReds with five bins, lowest bin first, as the ramp defines them.
const QRgb kRedsLowest = qRgb(255, 250, 250);
// As hexadecimal text this is #5d0000, and the lowest colour is #fffafa; VectorOutputs looks for
// both in that form.
const QRgb kRedsHighest = qRgb(93, 0, 0);
// The same colour as the --back-color text in RenderWorld. It differs from both ends of the reds,
// so a probe can tell sea from land.
const QRgb kBack = qRgb(0x33, 0x66, 0xCC);

// Gives each test a temporary directory of its own, since gtest builds a new fixture object for
// every test. Files of one test therefore never meet those of another, though runs inside one test
// may write the same name again.
class RenderCommand : public testing::Test {
protected:
    // A failed assertion in SetUp keeps the test body from running, so the tests can use File
    // without checking the directory again.
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString File(const char* name) const { return dir.filePath(QLatin1String(name)); }

    // The demo's picture: population in five bins of equal count, reds.
    QImage RenderWorld(bool keepAspect, const QStringList& more = {})
    {
        QStringList args{"render",
                         Sample("world.tab"),
                         "--data",
                         Sample("world-pop.tsv"),
                         "--bins",
                         "5",
                         "--bin-algorithm",
                         "equal-count",
                         "--color-algorithm",
                         "reds",
                         "--back-color",
                         "#3366CC",
                         "--size",
                         "1600x1200",
                         "-o",
                         File("world.png")};
        // The switch is left out altogether when it is not wanted, as it takes no value; the
        // property's default is False.
        if (keepAspect)
            args << "--keep-aspect";
        // The extra options go last, so they are applied after the fixed ones.
        args << more;
        CommandRun run = Tintara(args);
        // ASSERT macros return without a value and cannot be used in a function that returns an
        // image. The checks here let the function go on, so callers test for a null image before
        // they read pixels.
        EXPECT_EQ(run.exitCode, 0) << run.err;
        QImage image(File("world.png"));
        EXPECT_EQ(image.size(), QSize(kWidth, kHeight));
        return image;
    }

    QTemporaryDir dir;
};

TEST_F(RenderCommand, WorldShadedByPopulation)
{
    // Rendered with the aspect kept, so the probes below have to use kLetterboxed; kFilled would
    // read other places.
    QImage image = RenderWorld(true);
    ASSERT_FALSE(image.isNull());
    // France (67 million, 21st of 177) is in the highest of five equal-count bins;
    // Greenland and Iceland (174th and 170th) in the lowest.
    struct Probe {
        const char* where;
        double lon, lat;
        QRgb expected;
    };
    // With 177 countries, five bins of equal count hold about 35 each. Rank 21 is therefore well
    // inside the highest bin, and ranks 170 and 174 are inside the lowest, so a small shift of a
    // bin's limit does not change these colours.
    const Probe probes[] = {
        {"France", 2.5, 46.5, kRedsHighest},     {"Greenland", -42.0, 72.0, kRedsLowest},
        {"Iceland", -19.0, 64.8, kRedsLowest},   {"Pacific Ocean", -140.0, 0.0, kBack},
        {"South Atlantic", -25.0, -30.0, kBack},
    };
    for (const Probe& p : probes)
        EXPECT_EQ(Describe(At(image, kLetterboxed, p.lon, p.lat)), Describe(p.expected)) << p.where;
    // The letterbox bands above and below the map.
    for (int y : {0, 100, 210, 990, 1100, kHeight - 1})
        for (int x : {0, kWidth / 2, kWidth - 1})
            EXPECT_EQ(Describe(image.pixel(x, y)), Describe(kBack)) << "band pixel " << x << "," << y;
}

TEST_F(RenderCommand, KeepAspectDecidesWhetherTheMapFillsThePicture)
{
    // Northern Greenland lies in the upper band when the aspect is kept.
    struct Case {
        bool keepAspect;
        QRgb expected;
    };
    // Both pictures are read at the same pixels, those of the filled placement, so a difference
    // comes from the aspect alone. Latitude 75 gives row 59: Greenland when the map fills the
    // picture, the band above row 214 when it does not. France gives row 256; with the aspect kept
    // that row is 42 rows into the map, near 74 degrees north, where the column of France crosses
    // open sea.
    for (const Case& c : {Case{false, kRedsLowest}, Case{true, kBack}}) {
        QImage image = RenderWorld(c.keepAspect);
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(Describe(At(image, kFilled, -42.0, 75.0)), Describe(c.expected)) << "keepAspect " << c.keepAspect;
        EXPECT_EQ(Describe(At(image, kFilled, 2.5, 46.5)), Describe(c.keepAspect ? kBack : kRedsHighest))
            << "keepAspect " << c.keepAspect;
    }
}

TEST_F(RenderCommand, ViewPropertiesMoveTheView)
{
    // Each view centred on France (data units are millionths of a degree) and magnified:
    // France covers the middle of the picture, the Atlantic lies to its west.
    const QStringList views[] = {
        {"--center", "2500000,46500000", "--scale", "8"},
        {"--scale", "8", "--set", "Center=2500000,46500000"},
        {"--set", "RegionOfInterest=-7500000,41500000,12500000,51500000"},
    };
    // The three views share one centre. The second sets Center through --set and after the scale,
    // so neither the way nor the order may matter. The region has its middle at (-7500000 +
    // 12500000) / 2 = 2500000 and (41500000 + 51500000) / 2 = 46500000, the same point in France.
    for (const QStringList& view : views) {
        QImage image = RenderWorld(false, view);
        ASSERT_FALSE(image.isNull());
        const std::string what = view.join(' ').toStdString();
        EXPECT_EQ(Describe(image.pixel(kWidth / 2, kHeight / 2)), Describe(kRedsHighest)) << what;
        // Column 160 is a tenth of the way across. With the region spread over the width that is
        // -7.5 + 0.1 * 20 = -5.5 degrees, in the Atlantic.
        EXPECT_EQ(Describe(image.pixel(kWidth / 10, kHeight / 2)), Describe(kBack)) << what;
    }
}

TEST_F(RenderCommand, SavedPropertiesGiveTheSamePicture)
{
    const QString form = File("saved.form");
    // The values differ from the defaults that --list-properties gives, such as 5 bins, caCyans
    // and a zoom of 2. A property lost on the way through the form would fall back to its default
    // and show up in one of the comparisons.
    CommandRun first = Tintara({"render",
                                Sample("world.tab"),
                                "--data",
                                Sample("world-pop.tsv"),
                                "--bins",
                                "4",
                                "--bin-algorithm",
                                "equal-interval",
                                "--color-algorithm",
                                "blues",
                                "--reverse",
                                "--back-color",
                                "#102030",
                                "--scale",
                                "1.5",
                                "--set",
                                "ZoomAmount=3",
                                "--size",
                                "640x400",
                                "--save-properties",
                                form,
                                "-o",
                                File("first.png")});
    ASSERT_EQ(first.exitCode, 0) << first.err;
    // This run names neither a map nor a data file: the form has to bring the map's name and the
    // user data. The size is given again because pictures of different sizes never compare equal.
    CommandRun second = Tintara({"render", "--properties", form, "--size", "640x400", "--save-properties",
                                 File("again.form"), "-o", File("second.png")});
    ASSERT_EQ(second.exitCode, 0) << second.err;

    QImage a(File("first.png")), b(File("second.png"));
    // Two null images compare equal, so without this check two unreadable pictures would pass the
    // next line.
    ASSERT_FALSE(a.isNull());
    EXPECT_TRUE(a == b) << "the loaded properties paint another picture";
    QFile saved(form), again(File("again.form"));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly) && again.open(QIODevice::ReadOnly));
    const QByteArray text = saved.readAll();
    // Loading and saving must reproduce the text byte for byte, which also covers properties that
    // leave no trace in the picture.
    EXPECT_EQ(text, again.readAll()) << "loading and saving again changed the state";
    // Constants are saved as numbers and True as 1. In the Data entry the source text \\t stands
    // for a backslash and a t: the tab between a name and its value is escaped in the form, not
    // written as a tab.
    for (const char* entry : {"BinCount=4\n", "BinAlgorithm=1\n", "ColorAlgorithm=1\n", "ReverseColorOrder=1\n",
                              "ScaleFactor=1.5\n", "ZoomAmount=3\n", "Rows=177\n", "Data[0]=Fiji\\t889953\n"})
        EXPECT_TRUE(text.contains(entry)) << entry;

    // The same properties in the binary stream form load to the same picture.
    const CPropertyBag bag = CPropertyBag::FromText(std::string_view(text.constData(), std::size_t(text.size())));
    // The binary form is made here from the saved text, through the property bag itself, since the
    // command line used above writes the text form.
    const std::vector<std::uint8_t> blob = bag.ToBlob();
    QFile stream(File("saved.stream"));
    ASSERT_TRUE(stream.open(QIODevice::WriteOnly));
    stream.write(reinterpret_cast<const char*>(blob.data()), qint64(blob.size()));
    // Closing writes out what is still buffered; the command must find the whole file.
    stream.close();
    // The same --properties option takes both forms, and nothing on the command line says which
    // one is given, so the command has to tell from the file.
    CommandRun fromStream =
        Tintara({"render", "--properties", File("saved.stream"), "--size", "640x400", "-o", File("stream.png")});
    ASSERT_EQ(fromStream.exitCode, 0) << fromStream.err;
    EXPECT_TRUE(QImage(File("stream.png")) == a) << "the stream form paints another picture";

    // Options after --properties change what was loaded.
    CommandRun third = Tintara(
        {"render", "--properties", form, "--color-algorithm", "reds", "--size", "640x400", "-o", File("third.png")});
    ASSERT_EQ(third.exitCode, 0) << third.err;
    // Only the colours differ from the saved form, reds instead of blues, so an equal picture
    // would mean that the later option was lost.
    EXPECT_FALSE(QImage(File("third.png")) == a);
}

TEST_F(RenderCommand, EverySourceType)
{
    // Fixtures written by ezdxf and by the AtlasGIS fixture writer: each type string
    // chooses its source and the picture shows more than the background.
    struct Case {
        const char* type;
        const char* file;
    };
    const Case cases[] = {
        {"AutoCAD", "autocad/sample-r12.dxf"},
        {"AutoCAD", "autocad/sample-r2000.dxf"},
        {"AtlasGIS", "atlasgis/states.agf"},
        {"MapInfo", "../../samples/world.tab"},
    };
    for (const Case& c : cases) {
        // The cases are named from tests/fixtures; the MapInfo one climbs back out of it to reach
        // the samples.
        const QString path = QStringLiteral(TINTARA_SOURCE_DIR "/tests/fixtures/") + QLatin1String(c.file);
        CommandRun run = Tintara({"render", "--type", c.type, path, "--size", "300x200", "-o", File("source.png")});
        ASSERT_EQ(run.exitCode, 0) << c.file << ": " << run.err;
        QImage image(File("source.png"));
        ASSERT_EQ(image.size(), QSize(300, 200)) << c.file;
        // Counts the pixels that are not opaque white, the background expected when no
        // --back-color is given. More than 100 of the 60000 have to differ, so a few stray pixels
        // are not enough. The comparison adds 0 or 1 for each pixel.
        int drawn = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                drawn += image.pixel(x, y) != qRgb(255, 255, 255);
        EXPECT_GT(drawn, 100) << c.file;
    }
}

TEST_F(RenderCommand, VectorOutputs)
{
    struct Case {
        const char* file;
        const char* start;
        const char* content;
    };
    // The SVG is rendered twice to look for both ends of the ramp. For the PDF, the marker at the
    // start and the one for the end of the file are checked, the latter showing that it was
    // written to its end.
    const Case cases[] = {
        // The fills of the highest and the lowest bin of reds.
        {"world.svg", "<?xml", "fill=\"#5d0000\""},
        {"world.svg", "<?xml", "fill=\"#fffafa\""},
        {"world.pdf", "%PDF-", "%%EOF"},
    };
    for (const Case& c : cases) {
        // Neither --bins nor --size is given. The default of five bins makes the lowest and
        // highest colours the same as those in the pixel tests.
        CommandRun run = Tintara({"render", Sample("world.tab"), "--data", Sample("world-pop.tsv"), "--bin-algorithm",
                                  "equal-count", "--color-algorithm", "reds", "-o", File(c.file)});
        ASSERT_EQ(run.exitCode, 0) << c.file << ": " << run.err;
        QFile file(File(c.file));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << c.file;
        const QByteArray bytes = file.readAll();
        EXPECT_TRUE(bytes.startsWith(c.start)) << c.file;
        EXPECT_TRUE(bytes.contains(c.content)) << c.file << " lacks " << c.content;
        // A finished run must not leave a file of this name beside its output.
        EXPECT_FALSE(QFile::exists(File(c.file) + ".part"));
    }
}

TEST_F(RenderCommand, FailuresExitWithOneClearLine)
{
    QFile garbage(File("garbage.form"));
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    // The length is given because the data holds zero bytes: made from the pointer alone, the
    // array would end at the first of them. The twelve bytes have to reach the file whole.
    garbage.write(QByteArray("TNPB\x01\x00\x00\x00\xff\xff\xff\xff", 12));
    // The file must be complete on disk before the case that loads it runs.
    garbage.close();

    const QString world = Sample("world.tab");
    struct Case {
        QStringList args;
        int exitCode;
        const char* message;
    };
    // Status 2 is for a command line that is wrong in itself: an unknown property, a bad number
    // for --bins, no map at all. Status 1 is for a file or value refused while the command is
    // carried out. The same mistake can give either: "--bins many" is refused by the option with
    // 2, "--set BinCount=many" by the property with 1.
    const Case cases[] = {
        {{Sample("missing.tab")}, 1, "missing.tab (as MapInfo): no such file"},
        {{Sample("world-pop.tsv")}, 1, "world-pop.tsv (as MapInfo): not a MapInfo table header"},
        {{"--type", "AtlasGIS", world}, 1, "(as AtlasGIS)"},
        {{world, "--bins", "17"}, 2, "--bins needs a whole number from 1 to 16, not '17'"},
        {{world, "--bins", "0"}, 2, "--bins needs a whole number from 1 to 16, not '0'"},
        {{world, "--set", "BinCount=0"}, 1, "Value must be between 1 and 16!"},
        {{world, "--bin-algorithm", "6"}, 1, "Value must be between 0 and 5!"},
        {{world, "--color-algorithm", "8"}, 1, "Value must be between 0 and 7!"},
        {{world, "--set", "ZoomAmount=0.999"}, 1, "Number must be greater than or equal to 1.0!"},
        {{world, "--set", "BinCount=many"}, 1, "Type mismatch"},
        {{world, "--set", "DataFieldType=1"}, 1, "read-only"},
        {{world, "--set", "TotalDataExtent=0,0,1,1"}, 1, "read-only"},
        {{world, "--set", "Center=1,2,3"}, 1, "Type mismatch"},
        {{world, "--set", "BackColor=blue"}, 1, "Type mismatch"},
        {{world, "--data", File("missing.tsv")}, 1, "cannot read the user data"},
        {{world, "--data", QStringLiteral(TINTARA_SOURCE_DIR "/samples")}, 1, "Is a directory"},
        {{"--properties", File("missing.form"), world}, 1, "cannot read the properties"},
        {{"--properties", File("garbage.form"), world}, 1, "not a valid property stream"},
        {{world, "--set", "NoSuchProperty=1"}, 2, "unknown property NoSuchProperty"},
        {{world, "--bins", "many"}, 2, "--bins needs a whole number"},
        {{}, 2, "no spatial data"},
    };
    for (const Case& c : cases) {
        // An output is always given, so the case with no arguments of its own fails for want of a
        // map and not of an output.
        QStringList args{"render"};
        args << c.args << "-o" << File("out.png");
        CommandRun run = Tintara(args);
        const std::string line = args.join(' ').toStdString();
        EXPECT_EQ(run.exitCode, c.exitCode) << line << "\n" << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << line << "\n" << run.err;
        // Searching backwards from position 0 can match only at the very start, so stderr has to
        // begin with this prefix.
        EXPECT_EQ(run.err.rfind("tintara render: ", 0), 0u) << run.err;
        // A failed run must not leave a picture behind. The cases share one output name, so a file
        // left by one would also fail those after it.
        EXPECT_FALSE(QFile::exists(File("out.png"))) << line;
    }
    // An output that cannot be written.
    for (const char* out : {"/nonexistent-dir/x.png", "/nonexistent-dir/x.svg", "/nonexistent-dir/x.pdf"}) {
        // The directory is missing, and each of the three formats is tried, as a picture and the
        // two vector forms may be written in different ways. These are failures of the run, hence
        // status 1.
        CommandRun run = Tintara({"render", world, "-o", out});
        EXPECT_EQ(run.exitCode, 1) << out;
        EXPECT_NE(run.err.find("cannot write"), std::string::npos) << run.err;
    }
}

TEST_F(RenderCommand, HostileInputsDoNotCrash)
{
    // Binary files given as user data or as a property form: whatever they yield, the
    // command finishes with a picture or a clear failure.
    struct Case {
        QStringList args;
    };
    // The first two cases give a binary file in a role meant for other data, the last two give one
    // as the map itself. No message is fixed, since what is read from such bytes does not matter
    // here.
    const Case cases[] = {
        {{Sample("world.tab"), "--data", Sample("world.map")}},
        {{Sample("world.tab"), "--properties", Sample("world.map")}},
        {{Sample("world.map")}},
        {{Sample("world.dat")}},
    };
    for (const Case& c : cases) {
        QStringList args{"render"};
        args << c.args << "--size"
             << "200x100"
             << "-o" << File("out.png");
        CommandRun run = Tintara(args);
        // Both a picture and a reported failure will do. Any other status fails, including 2:
        // these command lines are well formed.
        EXPECT_TRUE(run.exitCode == 0 || run.exitCode == 1) << args.join(' ').toStdString() << "\n" << run.err;
    }
}

TEST(RenderHelp, DocumentsTheCommand)
{
    // Help needs neither a map nor an output. It must come on stdout with status 0, so it can be
    // piped, and it is looked for in out rather than err.
    CommandRun help = Tintara({"render", "--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("--save-properties FORM"), std::string::npos);
    CommandRun top = Tintara({"--help"});
    EXPECT_EQ(top.exitCode, 0);
    EXPECT_NE(top.out.find("render"), std::string::npos);
}

}  // namespace

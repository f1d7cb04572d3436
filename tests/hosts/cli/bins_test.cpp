// `tintara bins` run as a user runs it: a TSV file in, one JSON document out, exit codes.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

// Starts the tintara binary as a child process and compares its exit code, standard output and
// standard error with expected values. Each test writes its input into a temporary directory of
// its own, passes the path to Run or RunJson, and reads the bins back as short texts through Bins.
// The child writes to files in that directory, which Run reads once the child has ended. This
// variable hands the test's own environment on to the child.
extern char** environ;

namespace {

namespace fs = std::filesystem;

// The exit code stays -1 when the child could not be started or was ended by a signal, a value no
// normal exit can give.
struct Result {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Reads bytes unchanged. A file that cannot be opened gives an empty string, the same as an empty
// file.
std::string Slurp(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The directory is made anew for each test, so the fixed names stdout and stderr do not clash
// between tests that run at the same time.
class BinsCommand : public testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the X characters in place, so this has to be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/tintara-bins-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
    }
    void TearDown() override { fs::remove_all(dir); }

    fs::path Write(const std::string& name, const std::string& bytes)
    {
        const fs::path path = dir / name;
        // The temporary stream is closed at the end of this statement, so the bytes are in the
        // file before a child is started on it. Binary mode keeps line ends such as \r\n as given.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    // Runs tintara bins with args; stdout and stderr go to files of the test directory.
    Result Run(const std::vector<std::string>& args)
    {
        // Owns the argument texts. argv points into these strings, so storage must be complete
        // before the pointers are taken and must outlive the spawn. No shell is involved, so an
        // empty argument arrives as it is.
        std::vector<std::string> storage{TINTARA_CLI, "bins"};
        storage.insert(storage.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& s : storage)
            argv.push_back(s.data());
        // posix_spawn finds the end of the arguments by this null pointer.
        argv.push_back(nullptr);
        const std::string outPath = (dir / "stdout").string();
        const std::string errPath = (dir / "stderr").string();
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // O_TRUNC matters when a test calls Run more than once: without it, the tail of a longer
        // earlier output would remain after a shorter one.
        posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        pid_t pid = 0;
        Result r;
        const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0)
            return r;
        int status = 0;
        // The output files are complete only after the child has ended, so the wait comes before
        // both reads.
        waitpid(pid, &status, 0);
        r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.out = Slurp(outPath);
        r.err = Slurp(errPath);
        return r;
    }

    // Runs and parses the document, which must be the only output.
    QJsonObject RunJson(const std::vector<std::string>& args)
    {
        const Result r = Run(args);
        // The checks here are not fatal, since gtest's ASSERT macros need a function that returns
        // void. After a failed parse the caller gets an empty object.
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.err, "");
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(r.out), &error);
        EXPECT_EQ(error.error, QJsonParseError::NoError) << r.out;
        return doc.object();
    }

    fs::path dir;
};

// The bins as "value color rgb" texts, a number written as it reads.
std::vector<std::string> Bins(const QJsonObject& doc)
{
    std::vector<std::string> bins;
    for (const QJsonValue& v : doc["bins"].toArray()) {
        const QJsonObject bin = v.toObject();
        const QJsonValue value = bin["value"];
        // Quotes keep a text value apart from a number: 1020 is a JSON number, '1020' a string.
        // QString::number keeps six significant digits, enough for the small values used with this
        // helper.
        const std::string text = value.isDouble() ? QString::number(value.toDouble()).toStdString()
                                                  : "'" + value.toString().toStdString() + "'";
        bins.push_back(text + " " + bin["color"].toString().toStdString() + " " + bin["rgb"].toString().toStdString());
    }
    return bins;
}

const std::string kThreeValues = "Ohio\t3\r\nTexas\t47\r\nUtah\t1020\r\n";

// Default widens the range 3 to 1020 to 3 to 2000, and five steps of 399.4 end at 402.4, 801.8,
// 1201.2, 1600.6 and 2000, printed rounded. In the color text red is the lowest byte, while rgb
// puts it first: 0x02EDED00 is #00EDED.
TEST_F(BinsCommand, DefaultsToFiveCyanBinsUnderDefault)
{
    const QJsonObject doc = RunJson({Write("a.tsv", kThreeValues).string()});
    EXPECT_EQ(doc["dataFieldType"].toInt(), 1);
    EXPECT_EQ(doc["rows"].toInt(), 3);
    const std::vector<std::string> expected = {"402 0x02FFFFFA #FAFFFF", "802 0x02FFFF96 #96FFFF",
                                               "1201 0x02EDED00 #00EDED", "1601 0x02A5A500 #00A5A5",
                                               "2000 0x025D5D00 #005D5D"};
    EXPECT_EQ(Bins(doc), expected);
    EXPECT_FALSE(doc.contains("shading"));
}

TEST_F(BinsCommand, AlgorithmsByNameOrNumber)
{
    const std::string file = Write("a.tsv", kThreeValues).string();
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> bins;
    };
    // Equal intervals keep the true ends: (1020 - 3) / 5 = 203.4 gives 206.4, 409.8, 613.2, 816.6
    // and 1020. The second case repeats the first with numbers and the = form, and --reverse turns
    // round the colours but not the values. Equal count puts two of the three rows in the first
    // bin, which ends at 47. Algorithm 3 yields texts, and as text 1020 sorts before 3.
    const std::vector<Case> cases = {
        {{"--bins", "5", "--bin-algorithm", "equal-interval", "--color-algorithm", "reds"},
         {"206 0x02FAFAFF #FFFAFA", "410 0x029696FF #FF9696", "613 0x020000ED #ED0000", "817 0x020000A5 #A50000",
          "1020 0x0200005D #5D0000"}},
        {{"--bins=5", "--bin-algorithm=1", "--color-algorithm=0", "--reverse"},
         {"206 0x0200005D #5D0000", "410 0x020000A5 #A50000", "613 0x020000ED #ED0000", "817 0x029696FF #FF9696",
          "1020 0x02FAFAFF #FFFAFA"}},
        {{"--bins", "2", "--bin-algorithm", "equal-count", "--color-algorithm", "grays"},
         {"47 0x02FFFFFF #FFFFFF", "1020 0x02000000 #000000"}},
        {{"--bins", "2", "--bin-algorithm", "3", "--color-algorithm", "3"},
         {"'1020' 0x02FFFFFF #FFFFFF", "'3' 0x02000000 #000000"}},
        {{"--bins", "1", "--color-algorithm", "blues"}, {"2000 0x025D0000 #00005D"}},
        // The manual modes keep the Values of the bins, which start "{Empty}"; manual
        // colours stay 0.
        {{"--bins", "2", "--bin-algorithm", "manual-range", "--color-algorithm", "manual"},
         {"'{Empty}' 0x00000000 #000000", "'{Empty}' 0x00000000 #000000"}},
        {{"--bins", "1", "--bin-algorithm", "5", "--color-algorithm", "7"}, {"'{Empty}' 0x00000000 #000000"}},
        {{"--bins", "1", "--color-algorithm", "magentas"}, {"2000 0x025D005D #5D005D"}},
        {{"--bins", "1", "--color-algorithm", "yellows"}, {"2000 0x02005D5D #5D5D00"}},
        {{"--bins", "1", "--color-algorithm", "greens"}, {"2000 0x02005D00 #005D00"}},
        {{"--bins", "1", "--color-algorithm", "6"}, {"2000 0x025D5D00 #005D5D"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        args.push_back(file);
        EXPECT_EQ(Bins(RunJson(args)), c.bins) << testing::PrintToString(c.args);
    }
}

TEST_F(BinsCommand, ClassifiesTheWorldSamples)
{
    const std::string samples = std::string(TINTARA_SOURCE_DIR) + "/samples/";
    // GDP from 16 to 21433226: Default rounds the ends to 10 and 3e7 and steps by 5999998.
    const QJsonObject gdp = RunJson({samples + "world-gdp.tsv"});
    EXPECT_EQ(gdp["rows"].toInt(), 177);
    EXPECT_EQ(gdp["dataFieldType"].toInt(), 1);
    // Compared as doubles and not through Bins, whose six digits would turn 6000008 into 6e+06.
    std::vector<double> values;
    for (const QJsonValue& v : gdp["bins"].toArray())
        values.push_back(v["value"].toDouble());
    EXPECT_EQ(values, (std::vector<double>{6000008, 12000006, 18000004, 24000002, 30000000}));
    // 177 distinct populations in four bins of 45, 44, 44 and 44 rows: the 45th, 89th,
    // 133rd and 177th smallest.
    const QJsonObject pop = RunJson({"--bin-algorithm", "equal-count", "--bins", "4", samples + "world-pop.tsv"});
    values.clear();
    for (const QJsonValue& v : pop["bins"].toArray())
        values.push_back(v["value"].toDouble());
    EXPECT_EQ(values, (std::vector<double>{3301000, 10192317, 31825295, 1397715000}));
}

TEST_F(BinsCommand, ShadingListsEachNameInMapOrderAsUtf8)
{
    // Names in Windows-1252: 0xF6 is o-umlaut; "KÖLN" in another case is the same name,
    // and the later row decides its colour; the row with a bad value is not shaded.
    const std::string text = "K\xF6ln\t1\nbonn\t9\nAachen\tx9\nK\xF6LN\t9\n";
    // --raw: the control's own reading, with no adaptation (nor its warning about text).
    const QJsonObject doc = RunJson({"--raw", "--shading", "--bins", "2", "--bin-algorithm", "equal-interval",
                                     "--color-algorithm", "grays", Write("u.tsv", text).string()});
    // The value x9 makes this 2, where the purely numeric samples give 1. Its row still counts
    // among the four but does not affect the range: 1 to 9 in two steps of 4 ends at 5 and 9.
    EXPECT_EQ(doc["dataFieldType"].toInt(), 2);
    EXPECT_EQ(doc["rows"].toInt(), 4);
    EXPECT_EQ(Bins(doc), (std::vector<std::string>{"5 0x02FFFFFF #FFFFFF", "9 0x02000000 #000000"}));
    std::vector<std::string> shading;
    for (const QJsonValue& v : doc["shading"].toArray())
        shading.push_back(v["name"].toString().toStdString() + " " + v["color"].toString().toStdString());
    // Upper and lower case sort together, as by plain bytes K would come before b. The name keeps
    // the spelling of its first row, and its colour comes from the last: 9 falls in the black bin,
    // where 1 would have given white.
    const std::vector<std::string> expected = {"bonn 0x02000000", "K\xC3\xB6ln 0x02000000"};
    EXPECT_EQ(shading, expected);
}

TEST_F(BinsCommand, TextWithoutRowsGivesEmptyBins)
{
    for (const std::string& text : {std::string(), std::string("\n\nOhio\t1\n"), std::string("no tabs here\n")}) {
        // --raw: the control's reading, which stops at the first empty line, and says so
        // when rows follow it.
        const std::string file = Write("e.tsv", text).string();
        // Run and not RunJson, because one of the three texts must produce a warning and RunJson
        // expects standard error to be empty.
        const Result r = Run({"--raw", "--bins", "2", "--shading", file});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        // The whole text of that input is left unread: two line ends, Ohio, a tab, 1 and a line
        // end make 9 bytes.
        EXPECT_EQ(r.err, text.starts_with("\n\n") ? "tintara bins: warning: " + file +
                                                        ": reading stopped before the end, at line 1 (byte 0), where "
                                                        "the control reads an empty line: 0 rows were read, 9 bytes "
                                                        "from there on were not\n"
                                                  : "");
        const QJsonObject doc = QJsonDocument::fromJson(QByteArray::fromStdString(r.out)).object();
        EXPECT_EQ(doc["dataFieldType"].toInt(), 0);
        EXPECT_EQ(doc["rows"].toInt(), 0);
        // Without rows the bins have no values but still get the two ends of the default cyan
        // ramp.
        EXPECT_EQ(Bins(doc),
                  (std::vector<std::string>{"'{Empty}' 0x02FFFFFA #FAFFFF", "'{Empty}' 0x025D5D00 #005D5D"}));
        EXPECT_TRUE(doc["shading"].toArray().isEmpty());
    }
}

TEST_F(BinsCommand, BadUsageExitsTwoWithAMessage)
{
    const std::string file = Write("a.tsv", kThreeValues).string();
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    // The numbers lie just outside what is accepted: 0 and 17 around 1 to 16, 6 after the last bin
    // algorithm and 8 after the last colour algorithm. The -1 case shows that an option takes the
    // next argument as its value even when it starts with a dash.
    const std::vector<Case> cases = {
        {{"--bins", "0", file}, "--bins must be a whole number from 1 to 16, not '0'"},
        {{"--bins", "17", file}, "not '17'"},
        {{"--bins", "2.5", file}, "not '2.5'"},
        {{"--bins", "", file}, "not ''"},
        {{"--bin-algorithm", "6", file}, "unknown bin algorithm '6'"},
        {{"--bin-algorithm", "Default", file}, "unknown bin algorithm 'Default'"},
        {{"--color-algorithm", "8", file}, "unknown colour algorithm '8'"},
        {{"--color-algorithm", "-1", file}, "unknown colour algorithm '-1'"},
        {{"--colour", file}, "unknown option '--colour'"},
        {{file, "--bins"}, "option '--bins' needs a value"},
        {{}, "no input file given"},
        {{file, file}, "more than one file given"},
    };
    for (const Case& c : cases) {
        const Result r = Run(c.args);
        EXPECT_EQ(r.exitCode, 2) << testing::PrintToString(c.args);
        // Only a part of the message is looked for, so text around it may change.
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
    }
}

TEST_F(BinsCommand, UnreadableFileExitsOne)
{
    // A missing file and a directory must fail alike, with 1 and not the 2 that bad usage gives.
    for (const std::string& path : {(dir / "missing.tsv").string(), dir.string()}) {
        const Result r = Run({path});
        EXPECT_EQ(r.exitCode, 1) << path;
        EXPECT_NE(r.err.find("cannot read '" + path + "'"), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
    }
}

TEST_F(BinsCommand, HelpAndEndOfOptions)
{
    // Help needs no input file and goes to standard output, whereas a call with no arguments at
    // all is bad usage.
    const Result help = Run({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("usage: tintara bins"), std::string::npos);
    // After "--" a name that starts with a dash is the file.
    Write("-odd.tsv", kThreeValues);
    const QJsonObject doc = RunJson({"--", (dir / "-odd.tsv").string()});
    EXPECT_EQ(doc["rows"].toInt(), 3);
}

}  // namespace

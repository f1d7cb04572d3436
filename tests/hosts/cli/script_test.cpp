// `tintara script`: how a script ends (status and the message on stderr), its arguments
// and output, and the listing of the automation surface.
#include <gtest/gtest.h>

#include "cli_run.h"

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <string>

namespace {

// Writes text as a script in dir and runs it with args.
CliRun RunScript(const QTemporaryDir& dir, const char* text, QStringList args = {})
{
    // The name is fixed, so a test can work out the path that the messages will show. Each call
    // overwrites the script of the call before.
    const QString path = dir.filePath("t.js");
    QFile file(path);
    // This function returns a value, so an ASSERT cannot be used here; a failed open is recorded
    // and the run goes on.
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
    // Closed before the run, so that the command reads the whole text.
    file.close();
    // Prepending works backwards: the path goes in first and "script" before it, which gives
    // script, path and then the script's own arguments.
    args.prepend(path);
    args.prepend("script");
    return RunTintara(args);
}

TEST(ScriptCommand, HowAScriptEnds)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The messages name the script by the path given on the command line, so the expected texts
    // are built from the same path.
    const std::string path = dir.filePath("t.js").toStdString();
    struct Case {
        const char* script;
        int status;
        std::string err;  // the whole of stderr
    };
    const Case cases[] = {
        {"print('a', 1, true)\n", 0, ""},
        {"new Error('only a value')\n", 0, ""},
        {"\n\nthrow new Error('stop here')\n", 1, "tintara script: " + path + ":3: stop here\n"},
        {"function f() {\n  map.BinCount = 17;\n}\nf();\n", 1,
         "tintara script: " + path + ":2: Value must be between 1 and 16!\n"},
        {"map.NoSuchMember\n", 1,
         "tintara script: " + path + ":1: Object doesn't support this property or method: 'NoSuchMember'\n"},
        {"throw 5;\n", 1, "tintara script: " + path + ":1: 5\n"},
        {"print(1);\nvar x = ;\n", 2, "tintara script: " + path + ":2: Expected token `numeric literal'\n"},
        {"JSON.parse('{')\n", 1, "tintara script: " + path + ":1: JSON.parse: Parse error\n"},
        {"print('before');\nhost.exit(7);\nprint('after');\n", 7, ""},
        {"try { host.exit(3); } catch (e) { print('caught'); }\nprint('after');\n", 3, ""},
        {"map.onChange = function () { host.exit(4); };\nmap.ScaleFactor = 2;\nhost.paint();\nprint('after');\n", 4,
         ""},
    };
    for (const Case& c : cases) {
        const CliRun run = RunScript(dir, c.script);
        EXPECT_EQ(run.exitCode, c.status) << c.script;
        // The whole of stderr is compared, so an extra warning or a second line fails the case.
        EXPECT_EQ(run.err.toStdString(), c.err) << c.script;
        // The word is printed only behind a host.exit, so finding it means that the script ran on
        // past its end.
        EXPECT_FALSE(run.out.contains("after")) << c.script;
    }
}

TEST(ScriptCommand, PrintsAndTakesArguments)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The second argument holds a space and must arrive as one, so the count is 2; the script's
    // own path is not counted. The other line checks how print writes text beyond ASCII, a
    // fraction, null and an array, with one space between values.
    const CliRun run =
        RunScript(dir, "print(args.length, args.join('|'));\nprint('é', 0.5, null, [1, 2]);\n", {"one", "two words"});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.out.toStdString(), "2 one|two words\né 0.5 null 1,2\n");
}

TEST(ScriptCommand, UsageAndUnreadableFiles)
{
    // A missing file name, an unknown option and a script that cannot be read all give 2, like a
    // script that does not parse. Status 1 is left for scripts that started and then failed.
    EXPECT_EQ(RunTintara({"script"}).exitCode, 2);
    EXPECT_EQ(RunTintara({"script", "--frobnicate"}).exitCode, 2);
    const CliRun missing = RunTintara({"script", "/nonexistent/dir/t.js"});
    EXPECT_EQ(missing.exitCode, 2);
    EXPECT_TRUE(missing.err.startsWith("tintara script: cannot read /nonexistent/dir/t.js"))
        << missing.err.toStdString();
    const CliRun help = RunTintara({"script", "--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.contains("usage: tintara script FILE.js [ARG...]"));
}

TEST(ScriptCommand, ListsTheWholeSurface)
{
    const CliRun run = RunTintara({"script", "--list"});
    ASSERT_EQ(run.exitCode, 0);
    // The columns are the interface, member, number, kind, type, access and parameters, parted by
    // tabs, with a dash where a column does not apply. For a constant the number is its value.
    // Whole lines are compared, so a wrong number or type fails even when the member is there.
    const QStringList lines = QString::fromUtf8(run.out).split('\n', Qt::SkipEmptyParts);
    // Lines a reader can check against the interface's documentation.
    for (const char* line : {
             "_DTessel\tBinCount\t11\tproperty\tlong\tread-write\t-",
             "_DTessel\tDataFieldType\t20\tproperty\tDataFieldTypeConstants\tread-only\t-",
             "_DTessel\tCenter\t15\tproperty\tOlePoint*\tread-only, put accepted\t-",
             "_DTessel\tBackColor\t-501\tproperty\tOLE_COLOR\tread-write\t-",
             "_DTessel\tRefresh\t-550\tmethod\tvoid\t-\t-",
             "_DTessel\tPaste\t23\tmethod\tVARIANT_BOOL\t-\t-",
             "_DTesselEvents\tChange\t1\tevent\tChangeEventConstants\t-\twhat short",
             "_DTesselEvents\tMouseDown\t-605\tevent\tvoid\t-\tButton short, Shift short, x long, y long",
             "Bins\tItem\t3\tmethod\tBin*\t-\tIndex long",
             "Bins\t_Item\t0\tmethod\tBin*\t-\tIndex long",
             "Bins\t_NewEnum\t-4\tproperty\tIUnknown*\tread-only\t-",
             "Layers\tItem\t3\tmethod\tLayer*\t-\tIndex VARIANT",
             "Features\tItem\t2\tmethod\tFeature*\t-\tIndex VARIANT",
             "Bin\tColor\t2\tproperty\tOLE_COLOR\tread-write\t-",
             "Layer\tVisible\t5\tproperty\tVARIANT_BOOL\tread-write\t-",
             "Feature\tAlias\t3\tproperty\tBSTR\tread-write\t-",
             "OlePoint\tx\t1\tproperty\tdouble\tread-write\t-",
             "OleRectangle\tMaxY\t4\tproperty\tdouble\tread-write\t-",
             "BinAlgorithmConstants\tbaManualExactMatch\t5\tconstant\tshort\t-\t-",
             "ChangeEventConstants\tceThematicData\t4\tconstant\tshort\t-\t-",
         })
        EXPECT_TRUE(lines.contains(QString::fromUtf8(line))) << line;
    // Features has no Parent; every control member of the interface is there.
    int control = 0;
    for (const QString& l : lines) {
        EXPECT_FALSE(l.startsWith("Features\tParent\t")) << l.toStdString();
        // The tab is part of the prefix: without it the _DTesselEvents lines would be counted as
        // control members too.
        if (l.startsWith("_DTessel\t"))
            ++control;
    }
    // The 23 has to agree with the number of properties that render_set_test.cpp expects from
    // --list-properties.
    EXPECT_EQ(control, 29);  // 23 properties and 6 methods
}

}  // namespace

// A damaged drawing opens with what could be read: `info` lists what was left out under
// "warnings" with the drawing's line, and `render --strict` fails on it.
#include <gtest/gtest.h>

#include "cli_run.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>

namespace {

TEST(DxfReadPartly, InfoListsWhatWasLeftOutAndStrictRenderFails)
{
    // Three lines as ezdxf wrote them, the file cut after the third line's start point.
    const QString cut = SourcePath("tests/fixtures/autocad/cut-entity-r12.dxf");
    const CliRun run = RunTintara({"info", "--summary", cut});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QJsonObject root = ParseJson(run);
    const QJsonArray warnings = root["warnings"].toArray();
    ASSERT_EQ(warnings.size(), 2);
    EXPECT_EQ(warnings[0].toObject()["reason"].toString(), "LINE left out: the file ends inside it");
    EXPECT_EQ(warnings[0].toObject()["file"].toString(), cut);
    EXPECT_EQ(warnings[0].toObject()["line"].toInt(), 1059);
    EXPECT_EQ(warnings[1].toObject()["reason"].toString(), "the file ends inside the ENTITIES section");
    EXPECT_EQ(run.err.count("tintara info: warning: read partly: "), 2) << run.err.toStdString();

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const CliRun strict = RunTintara({"render", cut, "--strict", "--size", "64x48", "-o", dir.filePath("a.png")});
    EXPECT_EQ(strict.exitCode, 1);
    EXPECT_TRUE(strict.err.contains("2 warnings with --strict: no picture written")) << strict.err.toStdString();
    EXPECT_FALSE(QFile::exists(dir.filePath("a.png")));
}

}  // namespace

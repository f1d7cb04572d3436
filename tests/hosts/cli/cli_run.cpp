#include "cli_run.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QProcess>

CliRun RunTintara(const QStringList& args)
{
    QProcess process;
    process.start(QStringLiteral(TINTARA_CLI), args);
    CliRun run;
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
        run.err = "did not finish";
        return run;
    }
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

QString SourcePath(const char* relative)
{
    return QStringLiteral(TINTARA_SOURCE_DIR) + "/" + QString::fromUtf8(relative);
}

QJsonObject ParseJson(const CliRun& run)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(run.out, &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << run.out.left(400).toStdString();
    return doc.object();
}

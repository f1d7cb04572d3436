// Running the built tintara command from the end-to-end tests.
#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

struct CliRun {
    int exitCode = -1;  // -1 when the process crashed or did not finish
    QByteArray out;
    QByteArray err;
};

// Runs tintara with args and waits up to two minutes; a process that does not finish is
// killed and reported with exitCode -1 and "did not finish" on err.
CliRun RunTintara(const QStringList& args);

// The path of a file of the source tree, from its path relative to the tree's root.
QString SourcePath(const char* relative);

// The JSON document on standard output; a parse failure fails the current test.
QJsonObject ParseJson(const CliRun& run);

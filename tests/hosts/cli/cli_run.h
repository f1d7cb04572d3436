// Running the built tintara command from the end-to-end tests.
#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <string>
#include <vector>

// The exit code the test presets give the sanitizers (ASAN_OPTIONS, UBSAN_OPTIONS,
// LSAN_OPTIONS): one the command never uses, so that a report is never taken for the
// command's own failure (1) or bad usage (2).
constexpr int kSanitizerExitCode = 86;

struct CliRun {
    int exitCode = -1;  // -1 when the process crashed or did not finish
    QByteArray out;
    QByteArray err;
};

// Runs tintara with args and waits up to two minutes; a process that does not finish is
// killed and reported with exitCode -1 and "did not finish" on err. A sanitizer report
// from the process fails the calling test.
CliRun RunTintara(const QStringList& args);

// Runs tintara with arguments given as bytes (names that are not UTF-8), standard
// output going to the file stdoutPath (e.g. /dev/full); err holds standard error.
CliRun RunTintaraBytes(const std::vector<std::string>& args, const std::string& stdoutPath);

// The path of a file of the source tree, from its path relative to the tree's root.
QString SourcePath(const char* relative);

// The JSON document on standard output; a parse failure fails the current test.
QJsonObject ParseJson(const CliRun& run);

/*
 * Starts the built command as a child process and gathers its exit code and output in a CliRun.
 * RunTintara lets QProcess capture both streams; RunTintaraBytes forks and calls execv itself, so
 * that arguments stay raw bytes and standard output can be any path. Once a child has run to its
 * end, both pass the result through the same sanitizer check, which records a test failure but
 * still hands the result back. ParseJson then reads the captured standard output.
 */
#include "cli_run.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonDocument>
#include <QProcess>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A sanitizer report from the child fails the test that ran it, whatever the test
// expects of the exit code: the test presets give the sanitizers an exit code of their
// own, and the report's first line is looked for as well (a sanitizer that stopped the
// process another way).
void ExpectNoSanitizerReport(const CliRun& run, const std::string& command)
{
    EXPECT_NE(run.exitCode, kSanitizerExitCode) << command << "\n" << run.err.toStdString();
    for (const char* report : {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:"})
        EXPECT_FALSE(run.err.contains(report)) << command << "\n" << run.err.toStdString();
}

}  // namespace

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
    // QProcess gives a meaningful exit code only after a normal exit, so a crash becomes -1.
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    ExpectNoSanitizerReport(run, args.join(' ').toStdString());
    return run;
}

CliRun RunTintaraBytes(const std::vector<std::string>& args, const std::string& stdoutPath)
{
    char errName[] = "/tmp/tintara-cli-err-XXXXXX";
    const int errFd = ::mkstemp(errName);
    CliRun run;
    if (errFd < 0)
        return run;
    std::vector<char*> argv;
    std::string program = TINTARA_CLI;
    argv.push_back(program.data());
    // execv wants writable char pointers; these copies own the bytes and must live until the fork.
    std::vector<std::string> copies = args;
    for (std::string& a : copies)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        // In the child, _exit leaves without flushing the buffers or running the exit handlers
        // inherited from the test process.
        const int outFd = ::open(stdoutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (outFd < 0 || ::dup2(outFd, 1) < 0 || ::dup2(errFd, 2) < 0)
            ::_exit(127);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    if (pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status))
        run.exitCode = WEXITSTATUS(status);
    // Opened anew by name, because errFd shares its file offset with the child and stands at the
    // end of what was written.
    QFile err(QString::fromLocal8Bit(errName));
    if (err.open(QIODevice::ReadOnly))
        run.err = err.readAll();
    ::close(errFd);
    ::unlink(errName);
    std::string command = program;
    for (const std::string& a : args)
        command += " " + a;
    ExpectNoSanitizerReport(run, command);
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

// Runs a program as a child process with a time limit, capturing its output and exit status.
#pragma once

#include <string>
#include <utility>
#include <vector>

struct ChildResult {
    bool exited = false;     // ended by exit (not by a signal)
    int status = -1;         // exit status when exited, else the signal number
    std::string out;         // standard output
    std::string err;         // standard error
};

struct ChildOptions {
    std::string directory;                                       // working directory
    std::vector<std::pair<std::string, std::string>> setEnv;     // added or replaced
    std::vector<std::string> unsetEnv;                           // removed
    int timeoutSeconds = 60;                                     // killed after this
    std::vector<std::string> preloads;                           // LD_PRELOAD entries
    bool stdoutWithoutReader = false;   // standard output is a pipe nobody reads (EPIPE)
    // Under a limit of one process for its user, so that it can make no thread: run as nobody
    // when the test runs as root, whom the limit does not bind, still reaching the test's files.
    bool oneProcess = false;
};

// Runs argv[0] (looked up on PATH when it has no slash) under coreutils' timeout, so a child
// that hangs is killed and reported as not exited.
ChildResult runChild(const std::vector<std::string>& argv, const ChildOptions& options);

// A fresh empty directory under the system's temporary directory; removed by removeTree.
std::string makeTempDirectory();
void removeTree(const std::string& path);

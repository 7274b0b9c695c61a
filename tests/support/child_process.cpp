// Child processes for tests that run real programs: fork, redirect, exec under timeout.
#include "child_process.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// coreutils' timeout reports a command it had to stop with these statuses.
constexpr int timedOutStatus = 124;
constexpr int killedAfterTimeoutStatus = 128 + 9;

}  // namespace

ChildResult runChild(const std::vector<std::string>& argv, const ChildOptions& options) {
    std::string outputs = makeTempDirectory();
    std::string outPath = outputs + "/out";
    std::string errPath = outputs + "/err";

    std::vector<std::string> command = {"timeout", "-k", "5", std::to_string(options.timeoutSeconds)};
    if (!options.preloads.empty()) {
        std::string preload = "LD_PRELOAD=";
        for (size_t i = 0; i < options.preloads.size(); ++i) {
            preload += (i ? ":" : "") + options.preloads[i];
        }
        command.push_back("env");
        command.push_back(preload);
    }
    if (options.oneProcess) {
        // As nobody, keeping only the right to pass file permissions, so that it still reads and
        // writes the test's private folder; the limit binds every user but root.
        if (geteuid() == 0)
            command.insert(command.end(), {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups",
                                           "--inh-caps=+dac_override", "--ambient-caps=+dac_override"});
        command.insert(command.end(), {"prlimit", "--nproc=1"});
    }
    command.insert(command.end(), argv.begin(), argv.end());
    std::vector<char*> args;
    for (std::string& word : command) args.push_back(word.data());
    args.push_back(nullptr);

    // A pipe whose reading end is closed before the child starts: every write to it fails.
    int deadPipe[2] = {-1, -1};
    if (options.stdoutWithoutReader && pipe(deadPipe) == 0) ::close(deadPipe[0]);

    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        int out = options.stdoutWithoutReader ? deadPipe[1]
                                              : ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int in = ::open("/dev/null", O_RDONLY);
        if (out < 0 || err < 0 || in < 0) _exit(127);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        if (!options.directory.empty() && chdir(options.directory.c_str()) != 0) _exit(127);
        for (const std::string& name : options.unsetEnv) unsetenv(name.c_str());
        for (const auto& [name, value] : options.setEnv) setenv(name.c_str(), value.c_str(), 1);
        execvp(args[0], args.data());
        _exit(127);
    }

    if (deadPipe[1] >= 0) ::close(deadPipe[1]);

    ChildResult result;
    int wstatus = 0;
    if (pid > 0 && waitpid(pid, &wstatus, 0) == pid) {
        if (WIFEXITED(wstatus)) {
            int status = WEXITSTATUS(wstatus);
            result.exited = status != timedOutStatus && status != killedAfterTimeoutStatus;
            result.status = status;
        } else if (WIFSIGNALED(wstatus)) {
            result.status = WTERMSIG(wstatus);
        }
    }
    result.out = readText(outPath);
    result.err = readText(errPath);
    removeTree(outputs);
    return result;
}

std::string makeTempDirectory() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tunnel-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) return {};
    return pattern;
}

void removeTree(const std::string& path) {
    std::error_code ignored;
    if (!path.empty()) std::filesystem::remove_all(path, ignored);
}

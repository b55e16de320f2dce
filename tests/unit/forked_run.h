// A run in a child process of its own, for tests that run the program several times within one
// case: the program's state is file-scope variables, which only a fresh process resets. The child
// checks its own run and hands back its text and what it found wrong through a pipe; the parent
// turns them into the test's failures.
#pragma once

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fake_journal.h"

namespace forkedtest {

// The child's side: what went wrong in its run, one finding a check.
struct Findings {
    std::vector<std::string> problems;
    // Notes |problem| unless |ok|.
    void Check(bool ok, const std::string& problem) {
        if (!ok) problems.push_back(problem);
    }
};

struct ForkedRun {
    std::string text;                   // what the child's body returned ("" if it never returned)
    std::vector<std::string> problems;  // the child's findings, then how it ended if not with 0
    bool ended;                         // the child handed back all of it and exited 0
};

namespace detail {

// Each piece goes through the pipe as its length in decimal, a line feed and its bytes, so a text
// of any content (a log, a whole call journal) comes back as it was.
inline void WritePiece(int fd, const std::string& piece) {
    std::string framed = std::to_string(piece.size()) + "\n" + piece;
    for (size_t at = 0; at < framed.size();) {
        ssize_t done = write(fd, framed.data() + at, framed.size() - at);
        if (done <= 0) _exit(3);
        at += (size_t)done;
    }
}

// The whole pieces in |stream|, in order; a piece the child did not finish is left out.
inline std::vector<std::string> ReadPieces(const std::string& stream) {
    std::vector<std::string> pieces;
    size_t at = 0;
    for (;;) {
        size_t line = stream.find('\n', at);
        if (line == std::string::npos) break;
        size_t size = strtoul(stream.substr(at, line - at).c_str(), nullptr, 10);
        if (stream.size() - (line + 1) < size) break;
        pieces.push_back(stream.substr(line + 1, size));
        at = line + 1 + size;
    }
    return pieces;
}

}  // namespace detail

// Runs |body| (callable as std::string(Findings*)) in a child process and returns its text and
// findings. A child that writes nothing for 30 s is ended (a run on the virtual clock takes
// milliseconds). The fakes' temporary folder is made before the fork, so every child shares it;
// children leave without exit handlers, so only the parent removes it.
template <typename Body>
ForkedRun RunForked(Body body) {
    fake::TempPath("");
    int fds[2];
    if (pipe(fds) != 0) abort();
    fflush(nullptr);
    pid_t child = fork();
    if (child < 0) abort();
    if (child == 0) {
        close(fds[0]);
        Findings findings;
        detail::WritePiece(fds[1], body(&findings));
        for (const std::string& problem : findings.problems) detail::WritePiece(fds[1], problem);
        _exit(0);
    }
    close(fds[1]);
    std::string stream;
    char buffer[65536];
    struct pollfd wait = {fds[0], POLLIN, 0};
    bool hung = false;
    for (;;) {
        if (poll(&wait, 1, 30000) <= 0) {
            hung = true;
            kill(child, SIGKILL);
            break;
        }
        ssize_t got = read(fds[0], buffer, sizeof buffer);
        if (got <= 0) break;
        stream.append(buffer, (size_t)got);
    }
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);

    ForkedRun run = {std::string(), {}, false};
    std::vector<std::string> pieces = detail::ReadPieces(stream);
    if (!pieces.empty()) run.text = pieces[0];
    if (pieces.size() > 1) run.problems.assign(pieces.begin() + 1, pieces.end());
    run.ended = !hung && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (hung) {
        run.problems.push_back("the run hung: nothing from it for 30 s");
    } else if (WIFSIGNALED(status)) {
        run.problems.push_back("the run died of signal " + std::to_string(WTERMSIG(status)));
    } else if (!run.ended) {
        run.problems.push_back("the run exited with " + std::to_string(WEXITSTATUS(status)));
    }
    return run;
}

}  // namespace forkedtest

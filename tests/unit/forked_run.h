// A run in a child process of its own, for tests that run the program several times within one
// case: the program's state is file-scope variables, which only a fresh process resets. The child
// hands its findings back as text through a pipe.
#pragma once

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace forkedtest {

struct ForkedRun {
    std::string text;  // what the child's body returned, as far as it came
    bool ended;        // the child wrote all of it and exited 0
    std::string how;   // when it did not: how it died, hung or exited
};

// Runs |body| (callable, returning std::string) in a child process and returns its text. A child
// that writes nothing for 30 s is ended (a run on the virtual clock takes milliseconds). The
// child leaves without exit handlers: the parent's temporary folder is the parent's to remove.
template <typename Body>
ForkedRun RunForked(Body body) {
    int fds[2];
    if (pipe(fds) != 0) abort();
    fflush(nullptr);
    pid_t child = fork();
    if (child < 0) abort();
    if (child == 0) {
        close(fds[0]);
        std::string text = body();
        for (size_t at = 0; at < text.size();) {
            ssize_t done = write(fds[1], text.data() + at, text.size() - at);
            if (done <= 0) _exit(3);
            at += (size_t)done;
        }
        _exit(0);
    }
    close(fds[1]);
    ForkedRun run = {std::string(), false, std::string()};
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
        run.text.append(buffer, (size_t)got);
    }
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    run.ended = !hung && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (hung) {
        run.how = "the run hung: nothing from it for 30 s";
    } else if (WIFSIGNALED(status)) {
        run.how = "the run died of signal " + std::to_string(WTERMSIG(status));
    } else if (!run.ended) {
        run.how = "the run exited with " + std::to_string(WEXITSTATUS(status));
    }
    return run;
}

}  // namespace forkedtest

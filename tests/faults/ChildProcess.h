// Faults that change the process (its mount namespace, its limits, its stderr) are made in a
// child process: the body runs there and hands back its outcome as text.
#pragma once

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <functional>
#include <string>

#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

namespace faulttest
{

// The outcome of a child: "" when every check passed, "skip: reason", or what failed.
using ChildBody = std::function<std::string()>;

inline std::string RunInChild(const ChildBody& body)
{
    int ends[2];
    if (::pipe(ends) != 0)
        return "pipe failed";
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0)
    {
        ::close(ends[0]);
        ::alarm(60);
        std::string result;
        try
        {
            result = body();
        }
        catch (const std::exception& e)
        {
            result = std::string("unexpected exception: ") + e.what();
        }
        [[maybe_unused]] const ssize_t ignored = ::write(ends[1], result.data(), result.size());
        ::_exit(0);
    }
    ::close(ends[1]);
    std::string text;
    char buffer[1024];
    ssize_t got;
    while ((got = ::read(ends[0], buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<std::size_t>(got));
    ::close(ends[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (WIFSIGNALED(status))
        return "child died of signal " + std::to_string(WTERMSIG(status));
    return text;
}

// In a child only: mounts a tmpfs of 256 KiB at `root` in a mount namespace of the child's
// own. "" when it is mounted, else "skip: reason".
inline std::string MountSmallFileSystem(const std::string& root)
{
    if (::unshare(CLONE_NEWNS) != 0)
        return std::string("skip: no private mount namespace: ") + std::strerror(errno);
    if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("tmpfs", root.c_str(), "tmpfs", 0, "size=256k") != 0)
        return std::string("skip: cannot mount a tmpfs: ") + std::strerror(errno);
    return {};
}

inline void ExpectChildPassed(const std::string& outcome)
{
    if (outcome.rfind("skip: ", 0) == 0)
        GTEST_SKIP() << outcome.substr(6);
    EXPECT_EQ("", outcome);
}

} // namespace faulttest

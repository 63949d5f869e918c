#pragma once
// A save killed at a chosen step of the file writer: `save` runs in a child process that is
// killed outright (SIGKILL: no cleanup runs, as at a power cut or an OOM kill) when the writer
// reaches its `step`-th step (counted from 0 over every writer of the save: temporaries made,
// written, synced, a set recorded, its files renamed). True when the child was killed there;
// false when the save ended before (its failure, when `save` answers false, fails the test).
// For test executables that link the file writer; one save at a time.
#include "fileio/SafeFileWriter.h"
#include "support/ChildEnd.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace vxtest {

namespace killed {

// Where the child is killed: at its `count`-th step, or (`count` < 0) at the first step of
// the kind `kind` and index `index`. The observer is a plain function: the count lives here,
// where it may reach it. Steps of a set's files synced on several threads are counted once
// each.
inline int s_count;
inline SafeFileWriter::Step s_kind;
inline int s_index;
inline std::atomic<int> s_seen;

inline bool killedWhere(const std::function<bool()>& save, const std::string& where)
{
    s_seen = 0;
    const pid_t child = ::fork();
    if (child == 0) {
        SafeFileWriter::setStepObserver([](SafeFileWriter::Step step, int index) {
            const bool atCount = s_seen++ == s_count;
            if (s_count < 0 ? step == s_kind && index == s_index : atCount)
                ::kill(::getpid(), SIGKILL);
        });
        bool saved = false;
        try {
            saved = save();
        } catch (...) {
        }
        ::_exit(saved ? 0 : 2);
    }
    const int status = vxtest::childEnd(child, "the save " + where);
    if (WIFEXITED(status)) {
        EXPECT_EQ(WEXITSTATUS(status), 0) << "the save failed " << where;
        return false;
    }
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    return true;
}

} // namespace killed

inline bool killedAtWriterStep(int step, const std::function<bool()>& save)
{
    killed::s_count = step;
    return killed::killedWhere(save, "at step " + std::to_string(step));
}

// The same, killed when the writer first reaches the step `kind` of index `index` (the
// member renamed, for MemberRenamed).
inline bool killedAtWriterStep(SafeFileWriter::Step kind, int index, const std::function<bool()>& save)
{
    killed::s_count = -1;
    killed::s_kind = kind;
    killed::s_index = index;
    return killed::killedWhere(save, "before step " + std::to_string(int(kind)));
}

// What the kills of a save left, one count per whole state: the earlier files or the new
// ones. Anything else fails the test, named by `names` (called only then).
struct KillOutcomes {
    int keptEarlier = 0;
    int madeNew = 0;

    template <class State, class Names>
    void count(const State& seen, const State& earlier, const State& after, const char* what, Names names)
    {
        if (seen == earlier)
            ++keptEarlier;
        else if (seen == after)
            ++madeNew;
        else
            ADD_FAILURE() << "neither the earlier nor the new " << what << ": " << names();
    }
};

} // namespace vxtest

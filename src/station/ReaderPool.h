// One pool of reader threads for the whole process: the server's requests, the tool's --jobs and
// Python's jobs= all hand their reads to it, so the number of threads reading at once is bounded
// by the machine, not by the number of requests.
//
// The pool has max(2, cores) threads, started on first use. Work is handed to it in a TaskGroup:
// the caller submits tasks and waits for them, and while it waits it runs the group's queued
// tasks itself. So a task that submits tasks of its own and waits for them cannot deadlock (its
// thread runs them if no reader is free), a pool of two still makes progress, and a pool that
// could not start a single thread still answers (the caller runs everything). A task's exception
// goes back to the caller that waits for it; it never ends the process.
//
// The tasks run with their caller's hold of the library lock lent to them, as a read
// (station/Session.h LentHold): a caller that holds the lock keeps it while it waits, and its
// tasks read beside each other inside that hold, without asking for the lock again. A task that
// needs the library alone cannot run in a group whose caller holds the lock.
#pragma once

#include "station/Session.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace atsreport::station {

class TaskGroup;

class ReaderPool {
public:
    // The process's pool. Its threads are started when a group first hands it a task.
    static ReaderPool& Shared();

    // A pool of its own (tests): `threads` threads at most, started on first use; with 0 it is a
    // pool that could start none, and every caller runs its own tasks.
    explicit ReaderPool(std::size_t threads);
    ~ReaderPool();
    ReaderPool(const ReaderPool&) = delete;
    ReaderPool& operator=(const ReaderPool&) = delete;

    // How many threads it has (or will have): max(2, cores) for the shared pool.
    std::size_t Width() const { return width_; }
    // How many threads it could start so far.
    std::size_t Started() const;

private:
    friend class TaskGroup;
    void StartLocked();
    void Loop();
    // The next task a reader may take, its group marked; false when none may be taken.
    bool TakeLocked(TaskGroup*& group, std::size_t& task);

    const std::size_t width_;
    mutable std::mutex mutex_; // guards the pool and every group's state
    std::condition_variable work_;
    std::vector<TaskGroup*> groups_; // groups with tasks a reader may take, oldest first
    std::size_t turn_ = 0;           // where readers look first, so groups take turns
    std::vector<std::thread> threads_;
    bool started_ = false;
    bool stopping_ = false;
};

// Tasks submitted together and waited for together, by one caller on one thread.
class TaskGroup {
public:
    // `limit`: how many of the group's tasks run at once, counting the waiting caller (0: as many
    // as the pool has readers, and the caller). 1: the caller runs every task itself, in the
    // order submitted, when it waits. The hold of the library lock the constructing thread has
    // now is lent to the tasks (as a read) until the group ends.
    explicit TaskGroup(unsigned limit, ReaderPool& pool = ReaderPool::Shared());
    // Drops the tasks not started and waits for those running; never throws.
    ~TaskGroup();
    TaskGroup(const TaskGroup&) = delete;
    TaskGroup& operator=(const TaskGroup&) = delete;

    // Queues a task; its number, counting from 0 in the order submitted.
    std::size_t Run(std::function<void()> task);
    // Until that task ended: run here if no reader started it. Rethrows its exception, or, for
    // a task dropped because an earlier one failed, that failure.
    void Wait(std::size_t task);
    // Until every task ended, running queued ones here. Rethrows the exception of the first task
    // (in the order submitted) that failed; once a task failed, the tasks submitted after it that
    // have not started are dropped, so the failure is the one a serial run would meet first.
    void Wait();

private:
    friend class ReaderPool;
    enum class State { Queued, Running, Done, Dropped };
    struct Task {
        std::function<void()> body;
        State state = State::Queued;
        std::exception_ptr failure;
    };
    // Marks queued task k as running on this thread.
    void TakeLocked(std::size_t k, bool onPool);
    // Runs task k, taken by this thread (the pool's lock is held on entry and on return).
    void RunLocked(std::unique_lock<std::mutex>& lock, std::size_t k, bool onPool);
    bool PoolMayTakeLocked() const;
    void DropLocked(std::size_t from);
    std::exception_ptr FailureLocked(std::size_t k) const;

    ReaderPool& pool_;
    const unsigned limit_;
    const Access lent_; // the caller's hold, lent to the tasks
    std::deque<Task> tasks_;
    std::size_t nextQueued_ = 0;    // no task before it is still queued
    std::size_t running_ = 0;       // tasks running, on readers or the caller
    std::size_t runningOnPool_ = 0; // of those, on readers
    std::size_t firstFailed_ = SIZE_MAX;
    bool listed_ = false; // in the pool's groups_
    std::condition_variable ended_;
};

} // namespace atsreport::station

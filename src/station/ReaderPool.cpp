/*
 * Runs a fixed set of reader threads that take tasks from TaskGroups, with the pool's one mutex
 * guarding the pool and every group's state. A group's Run queues a task, lists the group with the
 * pool and starts the threads on first use. Each reader's Loop takes a task through TakeLocked and
 * runs it through the group's RunLocked, which drops the mutex while the body runs. A waiting
 * caller takes queued tasks itself through the same two steps, and every task's end is signalled
 * on the group's ended_, which both Wait overloads and the destructor sleep on.
 */
#include "station/ReaderPool.h"

#include <algorithm>
#include <system_error>
#include <utility>

namespace atsreport::station {

// ---- ReaderPool ----

ReaderPool& ReaderPool::Shared() {
    // Never destroyed: its threads may still wait for work while the process ends, and a client
    // (the Python module) may hand it work from static destructors of its own.
    static ReaderPool* const pool =
        new ReaderPool(std::max<std::size_t>(2, std::thread::hardware_concurrency()));
    return *pool;
}

// No thread starts here; the first TaskGroup::Run that queues a task for the pool calls
// StartLocked.
ReaderPool::ReaderPool(std::size_t threads) : width_(threads) {}

ReaderPool::~ReaderPool() {
    {
        const std::lock_guard lock(mutex_);
        // Set under the mutex so a reader's wait predicate sees it; a reader running a task sees
        // it only after the task returns, and join waits for that.
        stopping_ = true;
    }
    work_.notify_all();
    for (std::thread& t : threads_)
        t.join();
}

std::size_t ReaderPool::Started() const {
    const std::lock_guard lock(mutex_);
    return threads_.size();
}

void ReaderPool::StartLocked() {
    // Set before any thread starts, so a pool whose threads failed to start is not retried on each
    // Run; Started() then reports how many exist.
    started_ = true;
    for (std::size_t i = 0; i < width_; ++i) {
        try {
            threads_.emplace_back(&ReaderPool::Loop, this);
        } catch (const std::system_error&) {
            break; // fewer readers; with none, every caller runs its own tasks
        }
    }
}

bool ReaderPool::TakeLocked(TaskGroup*& group, std::size_t& task) {
    for (std::size_t i = 0; i < groups_.size(); ++i) {
        // Round robin from turn_: with three groups and turn_ 1, groups 1, 2 and 0 are tried in
        // that order, and the modulo also covers a turn_ left past the end after a group was
        // erased.
        const std::size_t at = (turn_ + i) % groups_.size();
        TaskGroup* g = groups_[at];
        if (!g->PoolMayTakeLocked())
            continue;
        // The next search starts after the group just served, so one busy group cannot starve the
        // others.
        turn_ = at + 1;
        group = g;
        task = g->nextQueued_;
        g->TakeLocked(task, true);
        return true;
    }
    return false;
}

void ReaderPool::Loop() {
    std::unique_lock lock(mutex_);
    for (;;) {
        TaskGroup* group = nullptr;
        std::size_t task = 0;
        // The task is claimed inside the predicate, still under the mutex, so two readers woken
        // together never take the same task.
        work_.wait(lock, [&] { return stopping_ || TakeLocked(group, task); });
        if (stopping_)
            return;
        group->RunLocked(lock, task, true);
    }
}

// ---- TaskGroup ----

TaskGroup::TaskGroup(unsigned limit, ReaderPool& pool)
    : pool_(pool), limit_(limit), lent_(HeldAccess()) {}

TaskGroup::~TaskGroup() {
    std::unique_lock lock(pool_.mutex_);
    DropLocked(0);
    ended_.wait(lock, [&] { return running_ == 0; });
    if (listed_)
        std::erase(pool_.groups_, this);
}

std::size_t TaskGroup::Run(std::function<void()> task) {
    bool wake = false;
    std::size_t k;
    {
        const std::lock_guard lock(pool_.mutex_);
        // The task's number is its index in tasks_, which only grows, so numbers stay valid until
        // the group ends.
        k = tasks_.size();
        tasks_.push_back({std::move(task), State::Queued, nullptr});
        if (firstFailed_ < k) {
            // A serial run would have stopped at the failure before it.
            tasks_[k].state = State::Dropped;
            tasks_[k].body = nullptr;
        }
        // Keeps nextQueued_ at the lowest queued index or the end; Wait() relies on this to take
        // tasks_[nextQueued_] without checking its state.
        while (nextQueued_ < tasks_.size() && tasks_[nextQueued_].state != State::Queued)
            ++nextQueued_;
        // With limit 1 the group is never listed and the threads are not started; the caller runs
        // everything in Wait.
        if (limit_ != 1 && tasks_[k].state == State::Queued) {
            if (!listed_) {
                pool_.groups_.push_back(this);
                listed_ = true;
            }
            if (!pool_.started_)
                pool_.StartLocked();
            wake = PoolMayTakeLocked();
        }
    }
    // Notified after the mutex is released, so the woken reader does not block on it at once.
    if (wake)
        pool_.work_.notify_one();
    return k;
}

bool TaskGroup::PoolMayTakeLocked() const {
    // The + 1 keeps one place for the waiting caller: with limit 3 readers may take a task while
    // runningOnPool_ is 0 or 1, so at most two run on readers.
    return nextQueued_ < tasks_.size() && tasks_[nextQueued_].state == State::Queued &&
           (limit_ == 0 || runningOnPool_ + 1 < limit_);
}

void TaskGroup::TakeLocked(std::size_t k, bool onPool) {
    tasks_[k].state = State::Running;
    ++running_;
    if (onPool)
        ++runningOnPool_;
    while (nextQueued_ < tasks_.size() && tasks_[nextQueued_].state != State::Queued)
        ++nextQueued_;
}

void TaskGroup::RunLocked(std::unique_lock<std::mutex>& lock, std::size_t k, bool onPool) {
    // Moved out under the mutex so no other thread can reach the body once the lock is dropped for
    // the call.
    std::function<void()> body = std::move(tasks_[k].body);
    tasks_[k].body = nullptr;
    lock.unlock();
    std::exception_ptr failure;
    {
        const LentHold lent(lent_);
        try {
            body();
        } catch (...) {
            failure = std::current_exception();
        }
        body = nullptr; // what it captured goes while the hold is still lent
    }
    lock.lock();
    tasks_[k].state = State::Done;
    tasks_[k].failure = failure;
    --running_;
    if (onPool)
        --runningOnPool_;
    // Only a failure earlier than any seen lowers firstFailed_; tasks before it stay queued and
    // still run, tasks after it already dropped stay dropped.
    if (failure && k < firstFailed_) {
        firstFailed_ = k;
        DropLocked(k + 1);
    }
    ended_.notify_all();
    // A reader's place in the group's limit is free again.
    if (onPool && PoolMayTakeLocked())
        pool_.work_.notify_one();
}

void TaskGroup::DropLocked(std::size_t from) {
    // Nothing before nextQueued_ is queued, so the scan starts there; clearing body releases what
    // each dropped task captured.
    for (std::size_t j = std::max(from, nextQueued_); j < tasks_.size(); ++j)
        if (tasks_[j].state == State::Queued) {
            tasks_[j].state = State::Dropped;
            tasks_[j].body = nullptr;
        }
    while (nextQueued_ < tasks_.size() && tasks_[nextQueued_].state != State::Queued)
        ++nextQueued_;
}

std::exception_ptr TaskGroup::FailureLocked(std::size_t k) const {
    // A task dropped by the destructor with no failure yet gets nullptr, since firstFailed_ is
    // still SIZE_MAX.
    if (tasks_[k].state == State::Dropped)
        return firstFailed_ < tasks_.size() ? tasks_[firstFailed_].failure : nullptr;
    return tasks_[k].failure;
}

void TaskGroup::Wait(std::size_t task) {
    std::unique_lock lock(pool_.mutex_);
    for (;;) {
        const State state = tasks_.at(task).state;
        // A queued task is run here even if earlier tasks are still queued, so Wait(task) may run
        // tasks out of order; the loop then sees Done and ends.
        if (state == State::Queued) {
            TakeLocked(task, false);
            RunLocked(lock, task, false);
        } else if (state == State::Running) {
            // ended_ is notified on every task's end in the group, so the state is read again
            // after each wake.
            ended_.wait(lock);
        } else {
            break;
        }
    }
    if (std::exception_ptr failure = FailureLocked(task))
        std::rethrow_exception(failure);
}

void TaskGroup::Wait() {
    std::unique_lock lock(pool_.mutex_);
    for (;;) {
        // By the nextQueued_ invariant this task is queued; tasks run here in submission order,
        // while readers may take later ones.
        if (nextQueued_ < tasks_.size()) {
            const std::size_t k = nextQueued_;
            TakeLocked(k, false);
            RunLocked(lock, k, false);
        } else if (running_ > 0) {
            ended_.wait(lock);
        } else {
            break;
        }
    }
    // Rethrown only after nothing runs, so no task outlives the call that reports the failure.
    if (firstFailed_ < tasks_.size())
        std::rethrow_exception(tasks_[firstFailed_].failure);
}

} // namespace atsreport::station

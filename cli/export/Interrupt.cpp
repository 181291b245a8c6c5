#include "export/Interrupt.h"

#include <atomic>

namespace cli::exporter {
namespace {

// Atomic, as the log reader's thread reads it too; lock-free, so the handler may write it.
std::atomic<int> g_signal{0};
static_assert(std::atomic<int>::is_always_lock_free);
// Lock-free, so the handler may read it.
std::atomic<const pg::PgConnection*> g_connection{nullptr};
static_assert(std::atomic<const pg::PgConnection*>::is_always_lock_free);

extern "C" void OnSignal(int signal) {
    int none = 0;
    g_signal.compare_exchange_strong(none, signal);
    if (const pg::PgConnection* c = g_connection.load())
        c->Cancel();
}

} // namespace

InterruptScope::InterruptScope(const pg::PgConnection& conn) {
    g_signal = 0;
    g_connection = &conn;
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    // Once: a second signal ends the process the ordinary way.
    action.sa_flags = SA_RESETHAND;
    sigaction(SIGINT, &action, &previousInt_);
    sigaction(SIGTERM, &action, &previousTerm_);
}

InterruptScope::~InterruptScope() {
    sigaction(SIGINT, &previousInt_, nullptr);
    sigaction(SIGTERM, &previousTerm_, nullptr);
    g_connection = nullptr;
}

int InterruptSignal() {
    return g_signal;
}

void ThrowIfInterrupted() {
    if (const int s = g_signal)
        throw Interrupted(s, std::string("interrupted by ") + (s == SIGINT ? "SIGINT" : "SIGTERM") +
                                 ": the file being loaded was rolled back; the next run loads the"
                                 " rest");
}

} // namespace cli::exporter

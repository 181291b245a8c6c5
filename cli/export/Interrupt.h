// SIGINT and SIGTERM during an export.
//
// Contract: while an InterruptScope lives, the first SIGINT or SIGTERM is recorded and the
// server is asked to cancel the statement it runs for the connection, so the export stops at its
// next step, rolls back the file it was loading and ends with Interrupted; a second signal of
// the same kind ends the process as it would have without the scope. The scope restores the
// previous handlers when it goes. One scope at a time.
#pragma once

#include "export/PgConnection.h"

#include <csignal>
#include <stdexcept>

namespace cli::exporter {

struct Interrupted : std::runtime_error {
    Interrupted(int signal, const std::string& what) : std::runtime_error(what), signal(signal) {}
    int signal; // SIGINT or SIGTERM
};

class InterruptScope {
public:
    explicit InterruptScope(const pg::PgConnection& conn);
    ~InterruptScope();
    InterruptScope(const InterruptScope&) = delete;
    InterruptScope& operator=(const InterruptScope&) = delete;

private:
    struct sigaction previousInt_ {};
    struct sigaction previousTerm_ {};
};

// The signal received while a scope lives; 0 when none.
int InterruptSignal();
// Throws Interrupted when a signal was received.
void ThrowIfInterrupted();

} // namespace cli::exporter

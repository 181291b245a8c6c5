// Output of third-party code that the library calls: libmdb prints warnings to standard error
// and, when MDBOPTS asks, debug dumps to standard output, which would corrupt what a host prints.
//
// Contract: while a ForeignOutputScope lives, the C streams stdout and stderr point at a stream
// that hands each complete line, prefixed with the scope's source name, to the host's debug
// trace. The host's own streams are set aside untouched (nothing of theirs is flushed or lost)
// and restored when the outermost scope ends, also when it ends by an exception. Scopes nest.
// Like the whole library, this is for one thread at a time: output that another thread prints
// through stdout or stderr while a scope lives goes to the trace as well.
#pragma once

namespace platform {

class ForeignOutputScope {
public:
    explicit ForeignOutputScope(const char* source);
    ~ForeignOutputScope();
    ForeignOutputScope(const ForeignOutputScope&) = delete;
    ForeignOutputScope& operator=(const ForeignOutputScope&) = delete;
};

// Runs `call` with the environment variable `name` absent, then puts the variable back as it
// was. For third-party code that reads a variable once and must not be steered by it.
void CallWithVariableHidden(const char* name, void (*call)());

} // namespace platform

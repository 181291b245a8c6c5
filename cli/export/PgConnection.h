// PgConnection: one libpq connection, as the export uses it.
//
// Every failure throws PgError with the server's message on one line; when the connection itself
// is gone (the server stopped or the network failed), ConnectionLost, which no retry on this
// connection can mend. Statements either take no values or
// take them as parameters; names that come from files are quoted with QuoteIdent (libpq's own
// escaping), never spliced in as they stand. COPY data goes through Copy, which buffers rows and
// hands them to libpq in large pieces.
#pragma once

#include <libpq-fe.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace cli::pg {

struct PgError : std::runtime_error {
    using std::runtime_error::runtime_error;
};
struct ConnectionLost : PgError {
    using PgError::PgError;
};

// A result's rows as text; a NULL is an empty optional.
using Cell = std::optional<std::string>;
using Rows = std::vector<std::vector<Cell>>;

class PgConnection {
public:
    // Throws PgError when the server cannot be reached or refuses the connection.
    explicit PgConnection(const std::string& conninfo);
    ~PgConnection();
    PgConnection(const PgConnection&) = delete;
    PgConnection& operator=(const PgConnection&) = delete;

    // Runs statements without parameters (several may be given, separated by ';').
    void Exec(const std::string& sql);
    // Runs one statement with text parameters (a null optional is NULL) and returns its rows.
    Rows Query(const std::string& sql, const std::vector<Cell>& params = {});

    // The name as a quoted identifier, whatever characters it holds.
    std::string QuoteIdent(std::string_view name) const;

    // Starts COPY ... FROM STDIN; rows are appended with the encoders of CopyText.h into
    // Buffer() and flushed when it grows. Finish ends the COPY; Abort makes the server fail it.
    void CopyBegin(const std::string& sql);
    std::string& Buffer() { return copyBuffer_; }
    void CopyFlushIfFull() {
        if (copyBuffer_.size() >= kCopyChunk)
            CopyFlush();
    }
    void CopyFinish();
    void CopyAbort(const std::string& why);

    bool InTransaction() const;

    // Asks the server to cancel the statement it is running; safe to call from a signal
    // handler, and on another thread than the connection's.
    void Cancel() const;

private:
    static constexpr std::size_t kCopyChunk = 1 << 18;
    void CopyFlush();
    [[noreturn]] void Fail(const std::string& what) const;
    // Throws the error a failed result stands for: ConnectionLost when the connection is gone.
    [[noreturn]] void Throw(const PGresult* result) const;

    PGconn* conn_ = nullptr;
    PGcancel* cancel_ = nullptr;
    std::string copyBuffer_;
};

} // namespace cli::pg

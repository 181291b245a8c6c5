// A private PostgreSQL server for tests and benchmarks: initdb into a fresh temporary folder,
// started with pg_ctl on a Unix socket in that folder only (no TCP port), stopped and removed
// when the object goes.
//
// The server binaries are taken from ATSREPORT_PG_BIN when set, else from the newest
// /usr/lib/postgresql/<version>/bin, else from PATH. initdb refuses to run as root, so under
// root the server runs as the unprivileged `postgres` user (through runuser) in a folder under
// /tmp handed to that user. Construction throws with the server's own log when anything fails: a
// test that needs the server fails rather than being skipped.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace testkit {

class PgServer {
public:
    PgServer();
    ~PgServer();
    PgServer(const PgServer&) = delete;
    PgServer& operator=(const PgServer&) = delete;

    // A libpq connection string for a database of the server ("postgres" is always there).
    std::string Conninfo(const std::string& database = "postgres") const;

    // Stops the server with pg_ctl's shutdown mode ("fast", or "immediate": as if it crashed)
    // and starts it again on the same folder; both wait until done.
    void Stop(const std::string& mode);
    void Start();
    const std::filesystem::path& Folder() const { return dir_; }

private:
    std::string Run(const std::vector<std::string>& command, const std::string& what) const;

    std::filesystem::path dir_; // socket folder; the cluster lives in dir_/data
    std::string bin_;           // folder of initdb and pg_ctl
    bool asRoot_ = false;       // the server runs as `postgres` through runuser
    bool started_ = false;
};

} // namespace testkit

/*
 * Runs a throwaway PostgreSQL cluster for one process. The constructor locates the server
 * binaries, creates a private temporary folder, runs initdb into its data subfolder and starts a
 * server listening only on a Unix socket in that folder. Every server command goes through Run,
 * which prefixes runuser when the process is root and turns a nonzero exit into an exception
 * carrying the command output and server.log. started_ records whether a stop is owed, so Stop and
 * Start can restart the same cluster and the destructor stops a running server before deleting the
 * folder.
 */
#include "testkit/PgServer.h"

#include "testkit/RunTool.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace testkit {
namespace {

namespace fs = std::filesystem;

// Search order is ATSREPORT_PG_BIN when non-empty, then the /usr/lib/postgresql subfolder with the
// highest leading number that holds bin/initdb, then the first PATH entry containing initdb.
// Listing errors go into ec, so a missing /usr/lib/postgresql just falls through.
std::string FindServerBin() {
    if (const char* env = std::getenv("ATSREPORT_PG_BIN"); env && *env)
        return env;
    std::error_code ec;
    std::string best;
    int bestVersion = -1;
    for (const auto& e : fs::directory_iterator("/usr/lib/postgresql", ec)) {
        const std::string v = e.path().filename().string();
        // atoi reads the folder name's leading digits, so folder 16 gives 16 and beats 15; a name
        // without leading digits gives 0.
        const int version = std::atoi(v.c_str());
        if (version > bestVersion && fs::exists(e.path() / "bin" / "initdb", ec)) {
            bestVersion = version;
            best = (e.path() / "bin").string();
        }
    }
    if (!best.empty())
        return best;
    if (const char* path = std::getenv("PATH")) {
        std::stringstream dirs(path);
        for (std::string d; std::getline(dirs, d, ':');)
            if (!d.empty() && fs::exists(fs::path(d) / "initdb", ec))
                return d;
    }
    throw std::runtime_error("PostgreSQL server programs not found (initdb): install the "
                             "postgresql package (scripts/install-deps.sh)");
}

// Looks only in fixed system folders, not PATH; here it finds runuser.
std::string FindProgram(const std::string& name) {
    for (const char* d : {"/usr/sbin", "/sbin", "/usr/bin", "/bin"}) {
        std::error_code ec;
        if (fs::exists(fs::path(d) / name, ec))
            return (fs::path(d) / name).string();
    }
    throw std::runtime_error(name + " not found");
}

std::string Slurp(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace

PgServer::PgServer() {
    bin_ = FindServerBin();
    asRoot_ = geteuid() == 0;
    // Under root the server's user must reach the folder: /tmp is open to everyone, whereas a
    // TMPDIR may lie below a folder only root can enter.
    const fs::path base = asRoot_ ? fs::path("/tmp") : fs::temp_directory_path();
    std::string templ = (base / "atsreport-pg-XXXXXX").string();
    // mkdtemp fills in the XXXXXX in place and creates the folder with owner-only access, which
    // the next step widens.
    if (!mkdtemp(templ.data()))
        throw std::runtime_error("cannot create a temporary folder for PostgreSQL");
    dir_ = templ;
    // The server's user must be able to reach and own its folder.
    fs::permissions(dir_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
    if (asRoot_) {
        const passwd* pw = getpwnam("postgres");
        if (!pw)
            throw std::runtime_error("running as root, and there is no `postgres` user to run "
                                     "the test server as (install the postgresql package)");
        // The folder goes to postgres because initdb and the server run as that user and must
        // create files in it.
        if (chown(dir_.c_str(), pw->pw_uid, pw->pw_gid) != 0)
            throw std::runtime_error("cannot hand " + dir_.string() + " to the postgres user");
    }
    const std::string data = (dir_ / "data").string();
    // Trust authentication with a postgres superuser lets Conninfo strings connect without a
    // password; --no-sync skips flushing the new cluster to disk.
    Run({bin_ + "/initdb", "-D", data, "-A", "trust", "-U", "postgres", "-E", "UTF8", "--locale=C",
         "--no-sync"},
        "initdb");
    Start();
}

void PgServer::Start() {
    // Durability is not wanted from a server that lives for one test run.
    const std::string options = "-c listen_addresses='' -c unix_socket_directories='" +
                                dir_.string() +
                                "' -c fsync=off -c synchronous_commit=off -c full_page_writes=off";
    // -w with -t 60 makes pg_ctl wait up to 60 seconds until the server accepts connections, so
    // the constructor returns with a usable server.
    Run({bin_ + "/pg_ctl", "-D", (dir_ / "data").string(), "-o", options, "-l",
         (dir_ / "server.log").string(), "-w", "-t", "60", "start"},
        "pg_ctl start");
    // Reached only when Run did not throw, so started_ is true only for a server that really
    // started.
    started_ = true;
}

void PgServer::Stop(const std::string& mode) {
    Run({bin_ + "/pg_ctl", "-D", (dir_ / "data").string(), "-m", mode, "-w", "stop"},
        "pg_ctl stop");
    // A failed stop throws before this line, leaving started_ true, so the destructor still tries
    // an immediate stop.
    started_ = false;
}

PgServer::~PgServer() {
    if (started_) {
        try {
            Run({bin_ + "/pg_ctl", "-D", (dir_ / "data").string(), "-m", "immediate", "-w", "stop"},
                "pg_ctl stop");
        } catch (const std::exception&) {
            // The folder goes anyway; a server left behind has lost its files.
        }
    }
    std::error_code ec;
    // ec keeps removal errors from escaping the destructor.
    fs::remove_all(dir_, ec);
}

std::string PgServer::Run(const std::vector<std::string>& command, const std::string& what) const {
    ToolResult r;
    if (asRoot_) {
        std::vector<std::string> args = {"-u", "postgres", "--"};
        args.insert(args.end(), command.begin(), command.end());
        // The -- keeps the command's own arguments from being read as runuser options.
        r = RunTool(FindProgram("runuser"), args);
    } else {
        // command[0] is the program and the rest its arguments, so command must not be empty.
        r = RunTool(command[0], std::vector<std::string>(command.begin() + 1, command.end()));
    }
    if (r.exitCode != 0) {
        // server.log may not exist yet, for example when initdb fails; it then reads as empty and
        // the log section is left out.
        std::string log = Slurp(dir_ / "server.log");
        throw std::runtime_error(what + " failed (exit " + std::to_string(r.exitCode) + "):\n" +
                                 r.out + r.err + (log.empty() ? "" : "server log:\n" + log));
    }
    return r.out;
}

std::string PgServer::Conninfo(const std::string& database) const {
    // A host that names a folder makes libpq use the Unix socket there, the folder Start gives
    // unix_socket_directories.
    return "host=" + dir_.string() + " user=postgres dbname=" + database;
}

} // namespace testkit

/*
 * Gives the benchmarks their measuring helpers: a scan of one table through libmdb alone as a
 * baseline, the CPU seconds of this process plus its waited-for children, a child runner that
 * discards output and reports the exit and peak memory, and POSIX shell quoting. Measure reads
 * CpuSeconds before and after a run, so a child's time counts only once RunQuiet has waited for
 * it.
 */
#include "BenchKit.h"

#include <mdbtools.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace benchkit {

long LibmdbScan(const std::string& file, const char* table, const std::vector<std::string>& bound) {
    MdbHandle* mdb = mdb_open(file.c_str(), MDB_NOFLAGS);
    if (!mdb)
        return -1;
    // Stays -1 when the table cannot be read; a readable table with no rows gives 0.
    long rows = -1;
    // mdb_read_table_by_name reads the catalogue itself.
    {
        if (MdbTableDef* t = mdb_read_table_by_name(mdb, const_cast<char*>(table), MDB_TABLE)) {
            mdb_read_columns(t);
            mdb_rewind_table(t);
            // Fetched values are written into these buffers, so they must live until the fetch
            // loop ends.
            std::vector<std::vector<char>> buffers(t->num_cols, std::vector<char>(MDB_BIND_SIZE));
            std::vector<int> lengths(t->num_cols);
            for (unsigned i = 0; i < t->num_cols; ++i) {
                auto* col = static_cast<MdbColumn*>(g_ptr_array_index(t->columns, i));
                // An empty list binds every column; otherwise a column is bound only when its name
                // is in `bound`.
                bool bind = bound.empty();
                for (const std::string& name : bound)
                    bind = bind || name == col->name;
                if (bind)
                    mdb_bind_column(t, static_cast<int>(i + 1), buffers[i].data(), &lengths[i]);
            }
            rows = 0;
            while (mdb_fetch_row(t))
                ++rows;
            mdb_free_tabledef(t);
        }
    }
    mdb_close(mdb);
    return rows;
}

double CpuSeconds() {
    struct rusage self, children;
    getrusage(RUSAGE_SELF, &self);
    getrusage(RUSAGE_CHILDREN, &children);
    auto secs = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return secs(self.ru_utime) + secs(self.ru_stime) + secs(children.ru_utime) +
           secs(children.ru_stime);
}

Run RunQuiet(const std::vector<std::string>& args) {
    pid_t pid = fork();
    // A failed fork gives the default Run: ok false, maxRssKb 0.
    if (pid < 0)
        return {};
    if (pid == 0) {
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        std::vector<char*> argv;
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        // Reached only when exec fails; status 127 makes the parent report ok false.
        _exit(127);
    }
    int status = 0;
    struct rusage usage {};
    wait4(pid, &status, 0, &usage);
    return {WIFEXITED(status) && WEXITSTATUS(status) == 0, usage.ru_maxrss};
}

std::string ShellQuote(const std::string& s) {
    std::string out = "'";
    for (char c : s)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

} // namespace benchkit

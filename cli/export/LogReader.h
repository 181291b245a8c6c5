// Reads the log databases of a run on a thread of its own, so that reading and encoding the next
// rows overlaps with the server storing the last ones.
//
// Contract: the reader hands over, for each file in order, a File piece (or a Failed one when
// it cannot be opened), then per table a Table piece, Rows pieces and a TableEnd, and the file's
// FileEnd; a file that fails while it is read ends with Failed instead, and the reader goes on
// with the next. Rows are COPY text lines that start with the tab after the file_id column: the
// consumer puts the file's id in front of each line. Pieces wait in a queue of bounded size, so
// the reader never holds more than a few chunks of rows whatever a file's size. Only the reader's
// thread calls into the library while it runs; Stop (or the destructor) ends it early.
#pragma once

#include "export/Schema.h"
#include "export/StationFiles.h"

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace cli::exporter {

struct LogPiece {
    enum class Kind { File, Table, Rows, TableEnd, FileEnd, Failed, Done };
    Kind kind = Kind::Done;
    const StationFile* file = nullptr;
    std::string table{};              // Table: the name in the file
    std::vector<std::string> names{}; // Table: its columns
    std::vector<PgType> types{};      // Table: their types in the server
    std::string rows{};               // Rows: lines without the leading file_id
    long long count = 0;              // Rows: lines in rows
    std::string error{};              // Failed: why
};

class LogReader {
public:
    // Starts reading the files with the context columns station, the file's tp and log date.
    LogReader(std::vector<const StationFile*> files, std::string station);
    ~LogReader();
    LogReader(const LogReader&) = delete;
    LogReader& operator=(const LogReader&) = delete;

    // The next piece, waiting for it; Done after the last file (or once stopped).
    LogPiece Next();
    // Ends the reading at the next row or file and waits for the thread.
    void Stop();

private:
    void Run();
    void ReadFile(const StationFile& f);
    // Queues a piece, waiting while the queue is full; false once stopped.
    bool Push(LogPiece piece);

    static constexpr std::size_t kChunk = 1 << 18;         // bytes of rows a piece
    static constexpr std::size_t kQueueBytes = 8 * kChunk; // rows waiting at most

    std::vector<const StationFile*> files_;
    std::string station_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<LogPiece> queue_;
    std::size_t queuedBytes_ = 0;
    bool stop_ = false;
    std::thread thread_; // last: started once the rest is ready
};

} // namespace cli::exporter

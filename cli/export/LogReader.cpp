/*
 * Reads the log files on a thread started by the constructor and hands them to the caller as a
 * stream of pieces. Run and ReadFile produce pieces through Push, and the consumer takes them with
 * Next. Both sides share the queue, its byte count and the stop flag, all guarded by mutex_ and
 * signalled through changed_. Stop sets the flag, wakes any waiter and joins the thread.
 */
#include "export/LogReader.h"

#include "export/CopyText.h"
#include "export/Interrupt.h"

#include "db/COleVariant.h"
#include "db/JetEngine.h"

#include <exception>

namespace cli::exporter {

// thread_ is declared last, so Run starts only after files_, station_ and the queue state are
// constructed.
LogReader::LogReader(std::vector<const StationFile*> files, std::string station)
    : files_(std::move(files)), station_(std::move(station)), thread_([this] { Run(); }) {}

LogReader::~LogReader() {
    Stop();
}

void LogReader::Stop() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

bool LogReader::Push(LogPiece piece) {
    std::unique_lock lock(mutex_);
    // Only the rows text counts toward the limit, so File, Table and other pieces never block. A
    // Rows piece is let in while the total is under kQueueBytes, so the queue can go past the
    // limit by one piece.
    changed_.wait(lock, [&] { return stop_ || queuedBytes_ < kQueueBytes; });
    if (stop_)
        return false;
    queuedBytes_ += piece.rows.size();
    queue_.push_back(std::move(piece));
    changed_.notify_all();
    return true;
}

LogPiece LogReader::Next() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return !queue_.empty() || stop_; });
    // After Stop, pieces already queued are still handed out; Done (the default kind) comes only
    // once the queue is empty.
    if (queue_.empty())
        return LogPiece{};
    LogPiece piece = std::move(queue_.front());
    queue_.pop_front();
    queuedBytes_ -= piece.rows.size();
    changed_.notify_all();
    return piece;
}

void LogReader::Run() {
    for (const StationFile* f : files_) {
        if (InterruptSignal() != 0)
            break;
        try {
            ReadFile(*f);
        } catch (const std::exception& e) {
            // The file's File piece may already be queued, so the consumer sees Failed in place of
            // FileEnd.
            LogPiece failed;
            failed.kind = LogPiece::Kind::Failed;
            failed.file = f;
            failed.error = e.what();
            if (!Push(std::move(failed)))
                return;
        }
    }
    // The Done piece is also sent after an interrupt breaks the loop.
    Push(LogPiece{});
}

void LogReader::ReadFile(const StationFile& f) {
    auto file = db::JetFile::OpenPath(f.osPath, CString(f.relPath), "");
    // The context columns after file_id, the same on every row of the file.
    std::string context = "\t";
    pg::AppendCopyText(context, station_);
    context += '\t';
    pg::AppendCopyText(context, f.tpText);
    context += '\t';
    if (f.logDate.empty())
        pg::AppendCopyNull(context);
    else
        pg::AppendCopyText(context, f.logDate);
    if (!Push({LogPiece::Kind::File, &f}))
        return;
    COleVariant v;
    for (const db::TableEntry& entry : file->Tables()) {
        if (entry.IsSystem())
            continue;
        db::JetTable table(file, entry);
        LogPiece t{LogPiece::Kind::Table, &f, entry.name};
        for (const db::ColumnInfo& c : table.Columns()) {
            t.names.push_back(c.name);
            t.types.push_back(PgTypeOfJet(c.type));
        }
        // The count is taken before t is moved into the queue.
        const int n = static_cast<int>(t.names.size());
        if (!Push(std::move(t)))
            return;
        LogPiece rows{LogPiece::Kind::Rows, &f};
        while (table.Next()) {
            std::string& out = rows.rows;
            out += context;
            for (int i = 0; i < n; ++i) {
                out += '\t';
                table.Read(i, v);
                if (v.IsNull())
                    pg::AppendCopyNull(out);
                else
                    pg::AppendCopyValue(out, v);
            }
            out += '\n';
            // The size is checked every 256 rows. With kChunk = 262144, a piece closes at the
            // first multiple of 256 rows at or past that size, so it can be larger.
            if (++rows.count % 256 == 0 && out.size() >= kChunk) {
                if (InterruptSignal() != 0 || !Push(std::move(rows)))
                    return;
                // This resets the moved-from piece before more rows are appended.
                rows = LogPiece{LogPiece::Kind::Rows, &f};
            }
        }
        if (rows.count > 0 && !Push(std::move(rows)))
            return;
        if (!Push({LogPiece::Kind::TableEnd, &f, entry.name}))
            return;
    }
    Push({LogPiece::Kind::FileEnd, &f});
}

} // namespace cli::exporter

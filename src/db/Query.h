// Query: evaluates one parsed statement over a table, as the record set walks it.
//
// Conditions and ordering follow the desktop engine (see CDaoRecordset.h). Without DISTINCT or
// ORDER BY rows are matched while the table is walked; with either, the positions of the
// matching rows (and their order keys) are collected at construction and the rows are read
// again when visited.
#pragma once

#include "db/JetEngine.h"
#include "db/Statement.h"

#include <memory>
#include <vector>

namespace db {

class Query {
public:
    // Throws CDaoException: no such table, no such field, type mismatch, damaged data.
    Query(std::shared_ptr<JetFile> file, const Statement& statement, const CString& sql);

    bool Empty() const { return empty_; }
    bool AtEnd() const { return atEnd_; }
    // Onto the first row (the result must not be empty).
    void First();
    // Onto the next row, or to the end.
    void Next();
    // The table, on the current row while not AtEnd.
    JetTable& Table() { return *table_; }

private:
    enum class Truth { False, True, Unknown }; // SQL's three values: Null makes Unknown
    void Bind(Condition& c, const CString& sql);
    Truth Evaluate(const Condition& c);
    Truth Compare(const Condition& c);
    bool Matches();
    bool SeekMatch(); // streaming: walks on to the next matching row
    void Collect();

    std::unique_ptr<JetTable> table_;
    Statement st_;
    int orderColumn_ = -1;
    bool collected_ = false;
    std::vector<RowId> rows_; // collected: the result in order
    std::size_t pos_ = 0;
    bool empty_ = true;
    bool atEnd_ = true;
    COleVariant value_;
};

} // namespace db

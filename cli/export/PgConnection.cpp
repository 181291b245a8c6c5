#include "export/PgConnection.h"

namespace cli::pg {
namespace {

struct ResultDeleter {
    void operator()(PGresult* r) const { PQclear(r); }
};
using Result = std::unique_ptr<PGresult, ResultDeleter>;

// The server's message on one line: libpq continues a message on lines of its own ("\n\tIs the
// server running ...?"), and a caller prints one line per error.
std::string Message(const char* text) {
    std::string m;
    bool lineBreak = false;
    for (const char* p = text ? text : ""; *p; ++p) {
        if (*p == '\n' || *p == '\t' || *p == '\r') {
            lineBreak = true;
            continue;
        }
        if (lineBreak && !m.empty() && m.back() != ' ')
            m += ' ';
        lineBreak = false;
        m += *p;
    }
    while (!m.empty() && m.back() == ' ')
        m.pop_back();
    return m;
}

// The first line of a message: what libpq adds on further lines only explains it.
std::string FirstLine(const char* text) {
    std::string m = text ? text : "";
    m = m.substr(0, m.find('\n'));
    while (!m.empty() && (m.back() == ' ' || m.back() == '\r'))
        m.pop_back();
    return m;
}

// A failed statement's own words: the primary message without its "ERROR:", and of the context
// only what says where in COPY data a value was refused (table, line, column), which names the
// row of the file; the rest of the context names our statements.
std::string ResultMessage(const PGresult* r) {
    const char* primary = PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY);
    if (!primary)
        return Message(PQresultErrorMessage(r));
    std::string m = Message(primary);
    const char* context = PQresultErrorField(r, PG_DIAG_CONTEXT);
    if (context && std::string_view(context).substr(0, 5) == "COPY ")
        m += " (" + FirstLine(context) + ")";
    return m;
}

// Notices (warnings the server sends, such as its own shutdown) are not the tool's to print: a
// failure is reported once, by the error it causes.
void IgnoreNotice(void*, const char*) {}

} // namespace

PgConnection::PgConnection(const std::string& conninfo) {
    conn_ = PQconnectdb(conninfo.c_str());
    if (!conn_)
        throw PgError("out of memory while connecting to PostgreSQL");
    if (PQstatus(conn_) != CONNECTION_OK) {
        std::string m = Message(PQerrorMessage(conn_));
        PQfinish(conn_);
        conn_ = nullptr;
        throw PgError("cannot connect to PostgreSQL: " + m);
    }
    cancel_ = PQgetCancel(conn_);
    PQsetNoticeProcessor(conn_, IgnoreNotice, nullptr);
    // Values are sent as UTF-8 whatever the server stores; the server converts.
    if (PQsetClientEncoding(conn_, "UTF8") != 0)
        Fail("cannot set the client encoding to UTF8");
    Exec("SET client_min_messages = warning");
}

PgConnection::~PgConnection() {
    if (cancel_)
        PQfreeCancel(cancel_);
    if (conn_)
        PQfinish(conn_);
}

void PgConnection::Fail(const std::string& what) const {
    if (PQstatus(conn_) == CONNECTION_BAD)
        throw ConnectionLost("lost the connection to PostgreSQL: " +
                             FirstLine(PQerrorMessage(conn_)));
    throw PgError(what + ": " + Message(PQerrorMessage(conn_)));
}

void PgConnection::Throw(const PGresult* result) const {
    if (PQstatus(conn_) == CONNECTION_BAD)
        throw ConnectionLost("lost the connection to PostgreSQL: " +
                             FirstLine(PQerrorMessage(conn_)));
    throw PgError(result ? ResultMessage(result) : Message(PQerrorMessage(conn_)));
}

void PgConnection::Cancel() const {
    char error[256];
    if (cancel_)
        PQcancel(cancel_, error, sizeof error);
}

void PgConnection::Exec(const std::string& sql) {
    Result r(PQexec(conn_, sql.c_str()));
    auto status = PQresultStatus(r.get());
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        Throw(r.get());
}

Rows PgConnection::Query(const std::string& sql, const std::vector<Cell>& params) {
    std::vector<const char*> values;
    values.reserve(params.size());
    for (const Cell& p : params)
        values.push_back(p ? p->c_str() : nullptr);
    Result r(PQexecParams(conn_, sql.c_str(), static_cast<int>(values.size()), nullptr,
                          values.data(), nullptr, nullptr, 0));
    auto status = PQresultStatus(r.get());
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        Throw(r.get());
    Rows rows;
    const int n = PQntuples(r.get());
    const int f = PQnfields(r.get());
    rows.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        std::vector<Cell> row;
        row.reserve(static_cast<std::size_t>(f));
        for (int j = 0; j < f; ++j) {
            if (PQgetisnull(r.get(), i, j))
                row.emplace_back();
            else
                row.emplace_back(std::string(PQgetvalue(r.get(), i, j),
                                             static_cast<std::size_t>(PQgetlength(r.get(), i, j))));
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

std::string PgConnection::QuoteIdent(std::string_view name) const {
    char* quoted = PQescapeIdentifier(conn_, name.data(), name.size());
    if (!quoted)
        Fail("cannot quote the name \"" + std::string(name) + "\"");
    std::string out(quoted);
    PQfreemem(quoted);
    return out;
}

void PgConnection::CopyBegin(const std::string& sql) {
    Result r(PQexec(conn_, sql.c_str()));
    if (PQresultStatus(r.get()) != PGRES_COPY_IN)
        Throw(r.get());
    copyBuffer_.clear();
}

void PgConnection::CopyFlush() {
    if (copyBuffer_.empty())
        return;
    if (PQputCopyData(conn_, copyBuffer_.data(), static_cast<int>(copyBuffer_.size())) != 1)
        Fail("COPY failed");
    copyBuffer_.clear();
}

void PgConnection::CopyFinish() {
    CopyFlush();
    if (PQputCopyEnd(conn_, nullptr) != 1)
        Fail("COPY failed");
    // The COPY's own result, then the end of the command.
    std::string error;
    while (PGresult* raw = PQgetResult(conn_)) {
        Result r(raw);
        if (PQresultStatus(r.get()) != PGRES_COMMAND_OK && error.empty())
            error = ResultMessage(r.get());
    }
    if (PQstatus(conn_) == CONNECTION_BAD)
        Throw(nullptr);
    if (!error.empty())
        throw PgError(error);
}

void PgConnection::CopyAbort(const std::string& why) {
    copyBuffer_.clear();
    if (PQputCopyEnd(conn_, why.c_str()) != 1)
        return;
    while (PGresult* raw = PQgetResult(conn_))
        PQclear(raw);
}

bool PgConnection::InTransaction() const {
    return PQtransactionStatus(conn_) != PQTRANS_IDLE;
}

} // namespace cli::pg

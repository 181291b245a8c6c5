#include "export/PgConnection.h"

namespace cli::pg {
namespace {

struct ResultDeleter {
    void operator()(PGresult* r) const { PQclear(r); }
};
using Result = std::unique_ptr<PGresult, ResultDeleter>;

// The server's message without its trailing line break.
std::string Message(const char* text) {
    std::string m = text ? text : "";
    while (!m.empty() && (m.back() == '\n' || m.back() == ' '))
        m.pop_back();
    return m;
}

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
    // Values are sent as UTF-8 whatever the server stores; the server converts.
    if (PQsetClientEncoding(conn_, "UTF8") != 0)
        Fail("cannot set the client encoding to UTF8");
    Exec("SET client_min_messages = warning");
}

PgConnection::~PgConnection() {
    if (conn_)
        PQfinish(conn_);
}

void PgConnection::Fail(const std::string& what) const {
    throw PgError(what + ": " + Message(PQerrorMessage(conn_)));
}

void PgConnection::Exec(const std::string& sql) {
    Result r(PQexec(conn_, sql.c_str()));
    auto status = PQresultStatus(r.get());
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        throw PgError(Message(PQresultErrorMessage(r.get())));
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
        throw PgError(Message(PQresultErrorMessage(r.get())));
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
        throw PgError(Message(PQresultErrorMessage(r.get())));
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
            error = Message(PQresultErrorMessage(r.get()));
    }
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

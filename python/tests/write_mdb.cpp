// write_mdb SPEC.json OUT.mdb: writes a database with testkit's JetWriter from a description,
// so that the Python tests keep each fixture and the values they expect from it side by side.
//
//   {"version": 3 | 4, "password": "...", "codePage": 1252,
//    "tables": [{"name": "T", "columns": [{"name": "C", "type": "Long", "length": 50,
//                                          "precision": 18, "scale": 0}, ...],
//                "rows": [[value, ...], ...], "repeat": n}]}
//
// Types are the writer's names (YesNo, Byte, Integer, Long, Currency, Single, Double, DateTime,
// Text, Memo, Binary, Ole, Guid, Numeric). A value is null, true/false, an integer (Currency in
// ten-thousandths), a number, a string (Text, Memo, a GUID's text, Numeric's digits),
// {"date": days since 1899-12-30} or {"hex": "..."} (Binary and OLE bytes). With "repeat" the
// table has n rows, each the first row given with its row index in the first column.
#include "testkit/JetWriter.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <fstream>
#include <map>
#include <stdexcept>

namespace {

namespace jet = testkit::jet;
using Json = nlohmann::json;

jet::ColType TypeNamed(const std::string& name) {
    static const std::map<std::string, jet::ColType> kTypes = {
        {"YesNo", jet::ColType::YesNo},       {"Byte", jet::ColType::Byte},
        {"Integer", jet::ColType::Integer},   {"Long", jet::ColType::Long},
        {"Currency", jet::ColType::Currency}, {"Single", jet::ColType::Single},
        {"Double", jet::ColType::Double},     {"DateTime", jet::ColType::DateTime},
        {"Text", jet::ColType::Text},         {"Memo", jet::ColType::Memo},
        {"Binary", jet::ColType::Binary},     {"Ole", jet::ColType::Ole},
        {"Guid", jet::ColType::Guid},         {"Numeric", jet::ColType::Numeric},
    };
    auto found = kTypes.find(name);
    if (found == kTypes.end())
        throw std::invalid_argument("unknown column type " + name);
    return found->second;
}

jet::Value ValueOf(const Json& v) {
    if (v.is_null())
        return std::monostate{};
    if (v.is_boolean())
        return v.get<bool>();
    if (v.is_number_integer())
        return v.get<std::int64_t>();
    if (v.is_number())
        return v.get<double>();
    if (v.is_string())
        return v.get<std::string>();
    if (v.is_object() && v.contains("date"))
        return jet::JetDate{v.at("date").get<double>()};
    if (v.is_object() && v.contains("hex")) {
        const std::string hex = v.at("hex").get<std::string>();
        std::string bytes;
        for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
            bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
        return bytes;
    }
    throw std::invalid_argument("unknown value " + v.dump());
}

jet::Table TableOf(const Json& spec) {
    jet::Table t;
    t.name = spec.at("name").get<std::string>();
    for (const Json& c : spec.at("columns")) {
        jet::Column column{c.at("name").get<std::string>(),
                           TypeNamed(c.at("type").get<std::string>())};
        column.textLength = c.value("length", 255);
        column.precision = c.value("precision", 18);
        column.scale = c.value("scale", 0);
        t.columns.push_back(column);
    }
    for (const Json& r : spec.value("rows", Json::array())) {
        jet::Row row;
        for (std::size_t i = 0; i < r.size(); ++i) {
            jet::Value v = ValueOf(r[i]);
            // Integers written as such in JSON may stand for a Single or Double value.
            const jet::ColType type = t.columns.at(i).type;
            if ((type == jet::ColType::Single || type == jet::ColType::Double) &&
                std::holds_alternative<std::int64_t>(v))
                v = static_cast<double>(std::get<std::int64_t>(v));
            row.push_back(std::move(v));
        }
        t.rows.push_back(std::move(row));
    }
    // A generated table of n rows: row i repeats the template row with i in its first column.
    if (spec.contains("repeat")) {
        t.rowCount = spec.at("repeat").get<std::size_t>();
        jet::Row base = t.rows.at(0);
        t.rows.clear();
        t.generate = [base](std::size_t i, jet::Row& row) {
            row = base;
            row[0] = static_cast<std::int64_t>(i);
        };
    }
    return t;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: write_mdb SPEC.json OUT.mdb\n");
        return 2;
    }
    try {
        std::ifstream in(argv[1]);
        Json spec = Json::parse(in);
        jet::Options options;
        options.version = spec.value("version", 4) == 3 ? jet::Version::Jet3 : jet::Version::Jet4;
        options.password = spec.value("password", "");
        options.codePage = spec.value("codePage", 1252);
        std::vector<jet::Table> tables;
        for (const Json& t : spec.at("tables"))
            tables.push_back(TableOf(t));
        jet::WriteDatabase(argv[2], tables, options);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "write_mdb: %s\n", e.what());
        return 1;
    }
    return 0;
}

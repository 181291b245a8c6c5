// Text put into statements: quotes are doubled, so the text is looked up as it stands.
#include "Support.h"

#include "db/SqlText.h"
#include "db/Statement.h"

namespace {

using dbtest::jet::ColType;

// Each case pairs a raw text with the exact literal db::SqlQuote must return for it, including the
// empty text, lone quotes and a text that would otherwise close the literal early.
struct QuoteCase {
    const char* text;
    const char* literal;
};

// Every quote is doubled and the whole is wrapped in quotes. The literal is then parsed back
// inside a WHERE clause, where it must come out as text equal to the input. For example, "x' OR
// [Key] <> '" stays one literal instead of turning into an OR condition.
TEST(SqlQuote, DoublesEveryQuoteAndParsesBackToTheText) {
    const QuoteCase cases[] = {
        {"", "''"},
        {"ABC", "'ABC'"},
        {"O'Brien", "'O''Brien'"},
        {"'", "''''"},
        {"''", "''''''"},
        {"a'b'c", "'a''b''c'"},
        {"x' OR [Key] <> '", "'x'' OR [Key] <> '''"},
    };
    for (const QuoteCase& c : cases) {
        SCOPED_TRACE(c.text);
        const CString literal = db::SqlQuote(c.text);
        EXPECT_EQ(literal, c.literal);
        const db::Statement st = db::ParseStatement("SELECT * FROM [T] WHERE [K] = " + literal);
        EXPECT_TRUE(st.where.literal.isText);
        EXPECT_EQ(st.where.literal.text, c.text);
    }
}

// Pasted in unquoted, the second key would end the literal and add a condition that matches every
// row. Quoted, each lookup returns only the row holding that exact text.
TEST(SqlQuote, FindsTheRowWhoseTextHoldsQuotes) {
    testkit::TempDir dir;
    auto path = dbtest::WriteDb(dir, {dbtest::MakeTable("T", {{"K", ColType::Text, 40}},
                                                        {{std::string("O'Brien")},
                                                         {std::string("x' OR [K] <> '")},
                                                         {std::string("plain")}})});
    CDaoDatabase database;
    database.Open(CString(path.string()));
    for (const char* key : {"O'Brien", "x' OR [K] <> '"}) {
        SCOPED_TRACE(key);
        EXPECT_EQ(dbtest::Column(database,
                                 "SELECT * FROM [T] WHERE [K] = " + db::SqlQuote(key).str(), "[K]"),
                  std::vector<std::string>{key});
    }
}

} // namespace

// Database passwords: Jet 4 and Jet 3 files written with a password, a real Access file with one,
// and a real Jet 3 file given one; right, wrong and missing passwords, and files without one.
#include "Support.h"

#include "db/JetFormat.h"
#include "db/JetHeader.h"

#include <fstream>

namespace {

using dbtest::MakeTable;
using dbtest::jet::ColType;

struct PasswordCase {
    const char* name;
    const char* stored;  // written into the file ("" none)
    double creationDate; // masks a Jet 4 password; Jet 3 has none
    const char* connect; // what Open is given
    bool opens;
    const char* mentions; // in the description when it does not open
};

const PasswordCase kCases[] = {
    {"oiu_right", "1725", 45352.5, ";OIU=1725", true, ""},
    {"pwd_right", "1725", 45352.5, ";PWD=1725", true, ""},
    {"key_any_case", "1725", 45352.5, ";pwd=1725", true, ""},
    {"among_other_parts", "1725", 45352.5, "ODBC;DATABASE=x;PWD=1725", true, ""},
    {"missing", "1725", 45352.5, "", false, "A password is required"},
    {"missing_value", "1725", 45352.5, ";PWD=", false, "A password is required"},
    {"wrong", "1725", 45352.5, ";PWD=1726", false, "Not a valid password"},
    {"longer", "1725", 45352.5, ";PWD=17250", false, "Not a valid password"},
    {"shorter", "1725", 45352.5, ";PWD=172", false, "Not a valid password"},
    {"letter_case_counts", "Secret", 45352.5, ";PWD=secret", false, "Not a valid password"},
    {"twenty_characters", "ABCDEFGHIJKLMNOPQRST", 45352.5, ";PWD=ABCDEFGHIJKLMNOPQRST", true, ""},
    {"nineteen_of_twenty", "ABCDEFGHIJKLMNOPQRST", 45352.5, ";PWD=ABCDEFGHIJKLMNOPQRS", false,
     "Not a valid password"},
    {"non_ascii", "Pässwörd€", 45352.5, ";PWD=Pässwörd€", true, ""},
    {"date_zero_stores_plain", "1725", 0.0, ";PWD=1725", true, ""},
    {"date_before_epoch", "1725", -5.5, ";PWD=1725", true, ""},
    {"date_far_future", "1725", 2958465.9, ";PWD=1725", true, ""},
    {"none_with_password_given", "", 45352.5, ";PWD=anything", true, ""},
    {"none_with_empty_connect", "", 45352.5, "", true, ""},
};

class Passwords : public ::testing::TestWithParam<std::tuple<PasswordCase, dbtest::jet::Version>> {
};

TEST_P(Passwords, CheckedAtOpen) {
    // Named apart, not bound: the lambda below captures the case, which clang 14 refuses for a
    // structured binding.
    const auto& c = std::get<0>(GetParam());
    const auto version = std::get<1>(GetParam());
    testkit::TempDir dir;
    dbtest::jet::Options options;
    options.version = version;
    options.password = c.stored;
    options.creationDate = c.creationDate;
    auto path = dbtest::WriteDb(
        dir, {MakeTable("Test Program", {{"TPName", ColType::Text, 20}}, {{std::string("P")}})},
        options);
    CDaoDatabase db;
    if (c.opens) {
        db.Open(CString(path.string()), TRUE, FALSE, c.connect);
        EXPECT_EQ(dbtest::Column(db, "[Test Program]", "TPName"), std::vector<std::string>{"P"});
        return;
    }
    CDaoException e =
        dbtest::Raised([&] { db.Open(CString(path.string()), TRUE, FALSE, c.connect); });
    EXPECT_EQ(e.GetKind(), CDaoException::wrongPassword);
    EXPECT_NE(e.GetDescription().str().find(c.mentions), std::string::npos)
        << e.GetDescription().str();
    EXPECT_NE(e.GetDescription().str().find(path.string()), std::string::npos);
    EXPECT_FALSE(db.IsOpen());
}

INSTANTIATE_TEST_SUITE_P(Written, Passwords,
                         ::testing::Combine(::testing::ValuesIn(kCases),
                                            ::testing::ValuesIn(dbtest::kVersions)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    dbtest::VersionName(std::get<1>(info.param));
                         });

TEST(RealPassword, AccessFileWithPassword) {
    if (!dbtest::HaveCorpus())
        GTEST_SKIP() << "no corpus";
    CString path((dbtest::CorpusDir() / "jet4_V2000_with-password.mdb").string());
    for (const char* wrong : {"", ";PWD=Password", ";PWD=passwor"}) {
        CDaoDatabase db;
        EXPECT_EQ(dbtest::Raised([&] { db.Open(path, FALSE, FALSE, wrong); }).GetKind(),
                  CDaoException::wrongPassword)
            << wrong;
    }
    CDaoDatabase db;
    db.Open(path, FALSE, FALSE, ";PWD=password");
    EXPECT_EQ(dbtest::Column(db, "SELECT * FROM Table1 ORDER BY ID DESC", "Data"),
              (std::vector<std::string>{"Three", "Two", "One"}));
}

// A Jet 3 password: 20 bytes at 0x42 in the file's code page, under the header's RC4 mask only.
std::string WithJet3Password(std::string file, const std::string& password) {
    auto* header = reinterpret_cast<std::uint8_t*>(file.data());
    db::Rc4Xor(db::jet::kHeaderMaskKey.data(), 4, header + db::jet::kMaskedStart,
               db::jet::kJet3.maskedLength);
    for (std::size_t i = 0; i < db::jet::kJet3.passwordLength; ++i)
        header[db::jet::kPasswordOffset + i] =
            i < password.size() ? static_cast<std::uint8_t>(password[i]) : 0;
    db::Rc4Xor(db::jet::kHeaderMaskKey.data(), 4, header + db::jet::kMaskedStart,
               db::jet::kJet3.maskedLength);
    return file;
}

TEST(RealPassword, Jet3FileGivenAPassword) {
    if (!dbtest::HaveCorpus())
        GTEST_SKIP() << "no corpus";
    std::ifstream in(dbtest::CorpusDir() / "jet3_testV1997.mdb", std::ios::binary);
    std::string original((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // "\xE9" is é in code page 1252: the password is compared as UTF-8 text.
    std::string file = WithJet3Password(original, "Jet3\xE9tait");
    testkit::TempDir dir;
    auto path = dir.Write("jet3pw.mdb", file);

    if (dbtest::MdbReaderUnavailable().empty()) {
        // The independent reader finds the same password where it was put.
        EXPECT_EQ(dbtest::ReadWithMdbReader(path)["password"], "Jet3était");
    }
    CDaoDatabase db;
    EXPECT_EQ(dbtest::Raised([&] { db.Open(CString(path.string())); }).GetKind(),
              CDaoException::wrongPassword);
    EXPECT_EQ(
        dbtest::Raised([&] { db.Open(CString(path.string()), 0, 0, ";PWD=Jet3etait"); }).GetKind(),
        CDaoException::wrongPassword);
    db.Open(CString(path.string()), FALSE, FALSE, ";PWD=Jet3était");
    EXPECT_EQ(db.GetTableNames().size(), 4u);

    CDaoDatabase plain; // the unchanged file has none
    plain.OpenFromBytes(original, ";PWD=whatever");
    EXPECT_TRUE(plain.IsOpen());
}

// The writer's masking, read back by the independent reader, so the password check does not
// merely agree with itself.
TEST(RealPassword, MdbReaderReadsTheWrittenPassword) {
    if (!dbtest::MdbReaderUnavailable().empty())
        GTEST_SKIP() << dbtest::MdbReaderUnavailable();
    testkit::TempDir dir;
    dbtest::jet::Options options;
    options.password = "Pässwörd€";
    options.creationDate = -5.5;
    auto path = dbtest::WriteDb(dir, {MakeTable("T", {{"A", ColType::Long}})}, options);
    EXPECT_EQ(dbtest::ReadWithMdbReader(path)["password"], "Pässwörd€");
    EXPECT_EQ(db::ReadJetHeader(db::ByteView(testkit::jet::BuildDatabase(
                                    {MakeTable("T", {{"A", ColType::Long}})}, options)))
                  .password,
              "Pässwörd€");
    options.version = dbtest::jet::Version::Jet3;
    auto jet3 = dbtest::WriteDb(dir, {MakeTable("T", {{"A", ColType::Long}})}, options, "3.mdb");
    EXPECT_EQ(dbtest::ReadWithMdbReader(jet3)["password"], "Pässwörd€");
}

} // namespace

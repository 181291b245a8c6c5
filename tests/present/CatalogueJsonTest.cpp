// The JSON forms that take catalogues answer from the ones given, never from the library's: a
// station's answer must not depend on which catalogues the process happens to hold. Given the
// library's own, they are the library-wide forms byte for byte.
#include "present/RecordJson.h"

#include "frame/Globals.h"

#include <gtest/gtest.h>

#include <string>

namespace {

namespace pr = atsreport::present;

// A vector type 21 ("Limits") with one item, and a user test item "Trim" (class 2, file 4)
// with a variable of that vector type.
struct Catalogues {
    CTICatalogue testItems;
    CVectorCatalogue vectors;
};

Catalogues Station() {
    Catalogues c;
    CVectorCatalogueEntry limits;
    limits.id = 1;
    limits.dataType = 21;
    limits.vectorTableName = "Limits";
    limits.items.AddTail(CVectorItem{1, 21, "Low", "low limit", 0});
    c.vectors.AddTail(limits);
    CTICatalogueEntry trim;
    trim.sourceFile = 4;
    trim.name = "Trim";
    trim.vars.AddTail(CTIVar{"Lim", "limits", 7, 21, "TC", 0});
    c.testItems.AddTail(trim);
    return c;
}

// Puts catalogues in the library's globals for one case and the previous ones back after.
class LibraryHolds {
public:
    explicit LibraryHolds(Catalogues& c) : c_(c) { Swap(); }
    ~LibraryHolds() { Swap(); }
    LibraryHolds(const LibraryHolds&) = delete;
    LibraryHolds& operator=(const LibraryHolds&) = delete;

private:
    void Swap() {
        g_testItemCatalogue.swap(c_.testItems);
        g_vectorCatalogue.swap(c_.vectors);
    }
    Catalogues& c_;
};

// Every catalogue-taking form over `c`, as one tree.
pr::Json Given(const Catalogues& c) {
    const CTICatalogueEntry& trim = c.testItems.GetHead();
    const CVectorCatalogueEntry& limits = c.vectors.GetHead();
    CVector vector;
    vector.name = "v1";
    return {{"entries", pr::CatalogueJson(c.testItems)},
            {"vars", pr::VarsJson(c.vectors, trim.vars)},
            {"items", pr::VectorItemsJson(c.vectors, limits.items)},
            {"types", pr::DataTypesJson(c.vectors)},
            {"vector", pr::VectorJson(c.vectors, "TP", 21, 0, limits.items, vector)}};
}

// The same forms from the library's catalogues.
pr::Json Library(const Catalogues& c) {
    const CTICatalogueEntry& trim = c.testItems.GetHead();
    const CVectorCatalogueEntry& limits = c.vectors.GetHead();
    CVector vector;
    vector.name = "v1";
    return {{"entries", pr::JsonList(g_testItemCatalogue)},
            {"vars", pr::JsonList(trim.vars)},
            {"items", pr::JsonList(limits.items)},
            {"types", pr::DataTypesJson()},
            {"vector", pr::VectorJson("TP", 21, 0, limits.items, vector)}};
}

TEST(CatalogueJson, NamesFromTheCataloguesGivenNotTheLibrarys) {
    const Catalogues station = Station();
    ASSERT_TRUE(g_vectorCatalogue.IsEmpty());
    ASSERT_TRUE(g_testItemCatalogue.IsEmpty());
    const pr::Json given = Given(station);
    EXPECT_EQ(given["entries"][0]["class"], 2);
    EXPECT_EQ(given["vars"][0]["dataTypeName"], "Limits");
    EXPECT_EQ(given["items"][0]["dataTypeName"], "Limits");
    EXPECT_EQ(given["vector"]["dataTypeName"], "Limits");
    EXPECT_EQ(given["vector"]["values"][0]["item"]["dataTypeName"], "Limits");
    bool listed = false;
    for (const pr::Json& type : given["types"])
        if (type["index"] == 21) {
            listed = true;
            EXPECT_EQ(type["name"], "Limits");
            EXPECT_EQ(type["vector"], true);
        }
    EXPECT_TRUE(listed);
    // The library's empty catalogues answer otherwise: the forms above did not read them.
    const pr::Json library = Library(station);
    EXPECT_EQ(library["entries"].size(), 0u);
    EXPECT_EQ(library["vars"][0]["dataTypeName"], "*");
}

TEST(CatalogueJson, AreTheLibraryWideFormsOverTheLibrarysCatalogues) {
    Catalogues held = Station();
    const pr::Json given = Given(held);
    const LibraryHolds holds(held);
    EXPECT_EQ(Library(Station()).dump(), given.dump());
}

} // namespace

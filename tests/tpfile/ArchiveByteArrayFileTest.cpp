// CByteArrayFile: a byte array read again as a stream, and what happens to the array.
#include "tpfile/CByteArrayFile.h"

#include "testkit/ArchiveWriter.h"

#include <gtest/gtest.h>

namespace {

CByteArray ArrayOf(const std::string& s) {
    return CByteArray(s.begin(), s.end());
}

TEST(CByteArrayFile, AttachedArrayReadsAsAnArchive) {
    testkit::ArchiveWriter w;
    w.String("step group").Long(3).Count(2);
    CByteArray plain = ArrayOf(w.bytes());
    // The argument acts as the step the array grows by when a write needs room. Nothing is written
    // here, so the length reported is the attached array's own size.
    CByteArrayFile file(1000000);
    file.Attach(&plain, TRUE);
    EXPECT_EQ(file.GetLength(), w.size());
    {
        ArchiveReader ar(file);
        EXPECT_EQ(ar.ReadString().str(), "step group");
        EXPECT_EQ(ar.ReadLong(), 3);
        EXPECT_EQ(ar.ReadCount(), 2u);
        // After the string, LONG and count, the array is used up, so one more byte is past the end
        // and throws instead of returning a short result.
        EXPECT_THROW(ar.ReadByte(), CArchiveException);
    }
    // Detach hands back the same array pointer that was attached.
    EXPECT_EQ(file.Detach(), &plain);
    EXPECT_EQ(plain, ArrayOf(w.bytes())); // reading never changes the array
}

TEST(CByteArrayFile, ReadCopiesWhatRemainsFromThePosition) {
    CByteArray bytes = ArrayOf("abcdef");
    CByteArrayFile file;
    file.Attach(&bytes);
    char out[8] = {};
    // The first read takes 4 of the 6 bytes. The next read asks for 8 but gets only the 2 left.
    // After that a read returns 0 and does not throw.
    EXPECT_EQ(file.Read(out, 4), 4u);
    EXPECT_EQ(file.Remaining(), 2u);
    EXPECT_EQ(file.Read(out, 8), 2u);
    EXPECT_EQ(std::string(out, 2), "ef");
    EXPECT_EQ(file.Read(out, 8), 0u);
    file.Detach();
}

TEST(CByteArrayFile, DetachTrimsTheArrayToTheFileAndForgetsIt) {
    CByteArray bytes;
    CByteArrayFile file(16);
    file.Attach(&bytes, TRUE);
    file.Write("hello", 5); // grows by whole increments
    EXPECT_EQ(bytes.size(), 16u);
    EXPECT_EQ(file.GetLength(), 5u);
    // Detach trims the 16 allocated bytes down to the 5 the file holds.
    CByteArray* back = file.Detach();
    ASSERT_EQ(back, &bytes);
    EXPECT_EQ(bytes, ArrayOf("hello"));
    EXPECT_EQ(file.GetLength(), 0u);
    // The file has forgotten the array, so a second Detach returns nullptr.
    EXPECT_EQ(file.Detach(), nullptr);
}

TEST(CByteArrayFile, ANonGrowableArrayRefusesToGrow) {
    CByteArray bytes = ArrayOf("abcd");
    CByteArrayFile file(16);
    file.Attach(&bytes, FALSE);
    file.Write("xy", 2); // fits
    // "xy" fits inside the 4 bytes, and position is now 2. Another 5 bytes would need 7, and
    // growth was turned off, so it throws. The array stays "xycd", with nothing of the failed
    // write in it.
    EXPECT_THROW(file.Write("12345", 5), std::bad_alloc);
    file.Detach();
    EXPECT_EQ(bytes, ArrayOf("xycd"));
}

TEST(CByteArrayFile, DestroyingWithoutDetachEmptiesTheArray) {
    CByteArray bytes = ArrayOf("payload");
    {
        CByteArrayFile file;
        // The file goes out of scope while still attached. That clears the array it holds.
        file.Attach(&bytes);
    }
    EXPECT_TRUE(bytes.empty());
}

TEST(CByteArrayFile, FilePathIsOnlyStored) {
    CByteArrayFile file;
    // Only the string is kept; no file is opened or checked.
    file.SetFilePath("C:\\nowhere\\x.bin");
    EXPECT_EQ(file.GetFilePath(), "C:\\nowhere\\x.bin");
    EXPECT_STREQ(CByteArrayFile::kRuntimeClassName, "CByteArrayFile");
}

} // namespace

// The one bounded read every file of the instrument goes through.
#include "kelmo/FileRead.h"
#include "support/HostileFiles.h"
#include "support/SampleTestSupport.h"

#include <gtest/gtest.h>

#include <unistd.h>

using kelmo::FileRead;

// Each row of the table sends one path and limit through kelmo::readRegularFile and fixes the
// outcome, the bytes and the error text together. The other two tests turn to kernel files, whose
// reported size is too large or too small.
TEST(FileRead, OnlyARegularFileWithinTheLimitIsRead)
{
    const auto temp = sample_test::makeUniqueTempFolder("kelmo-file-read");
    const auto file = [&](const char* name) { return temp.getChildFile(name); };
    // Exactly ten bytes, so the limits 9, 10 and 100 fall below, on and above the size: 9 gives
    // tooLarge, while 10 still gives ok because the limit is inclusive.
    ASSERT_TRUE(file("ten").replaceWithText("0123456789"));
    ASSERT_TRUE(file("empty").create().wasOk());
    // The target comes first in symlink. Its row expects ok, so a link to a regular file is
    // followed.
    ASSERT_EQ(symlink(file("ten").getFullPathName().toRawUTF8(), file("link").getFullPathName().toRawUTF8()), 0);
    ASSERT_TRUE(hostile::make(hostile::Kind::fifo, file("fifo")));
    ASSERT_TRUE(hostile::make(hostile::Kind::deviceLink, file("zero")));
    ASSERT_TRUE(hostile::make(hostile::Kind::folder, file("folder")));

    const struct
    {
        const char* name;
        juce::int64 limit;
        FileRead outcome;
        const char* content; // on success
        const char* error;   // on failure
    } cases[] = {
        {"ten", 10, FileRead::ok, "0123456789", ""},
        {"ten", 100, FileRead::ok, "0123456789", ""},
        {"ten", 9, FileRead::tooLarge, "", "is larger than 9 bytes"},
        {"empty", 0, FileRead::ok, "", ""},
        {"link", 10, FileRead::ok, "0123456789", ""},
        {"missing", 10, FileRead::missing, "", "does not exist"},
        {"ten/below", 10, FileRead::missing, "", "does not exist"},
        {"fifo", 10, FileRead::notRegular, "", "is not a regular file"},
        {"zero", 10, FileRead::notRegular, "", "is not a regular file"},
        {"folder", 10, FileRead::notRegular, "", "is a folder, not a file"},
    };
    for (const auto& c : cases)
    {
        // Made before the read in each row, because opening a pipe that has no writer can block
        // for good.
        const hostile::Watchdog watchdog(std::string("reading ") + c.name);
        // Both outputs start with old contents, so a row passes only if failure empties the buffer
        // and success empties the error text.
        juce::MemoryBlock out("stale", 5);
        juce::String error = "stale";
        EXPECT_EQ(kelmo::readRegularFile(file(c.name), c.limit, out, error), c.outcome) << c.name;
        EXPECT_EQ(out.toString(), c.content) << c.name;
        EXPECT_EQ(error, c.error) << c.name;
    }
    temp.deleteRecursively();
}

TEST(FileRead, AFileDeliveringLessThanItsSizeIsIncomplete)
{
    // Kernel attribute files report a whole page as their size but deliver a few bytes.
    for (const char* path : {"/sys/kernel/mm/transparent_hugepage/enabled", "/sys/devices/system/cpu/online",
                             "/sys/power/state"})
    {
        const juce::File file(path);
        if (!file.existsAsFile() || file.getSize() < 64)
            continue;
        juce::MemoryBlock out;
        juce::String error;
        // The limit of 1048576 bytes is far above a page, so the stated size cannot lead to
        // tooLarge first.
        EXPECT_EQ(kelmo::readRegularFile(file, 1 << 20, out, error), FileRead::incomplete) << path;
        EXPECT_EQ(out.getSize(), 0u);
        EXPECT_TRUE(error.startsWith("ended before its stated size of ")) << error;
        return;
    }
    GTEST_SKIP() << "no file here reports more bytes than it delivers";
}

TEST(FileRead, AFileDeliveringMoreThanItsSizeIsBoundedByTheLimit)
{
    // Process files report a size of 0 and deliver their text on reading.
    const juce::File file("/proc/self/status");
    if (!file.existsAsFile() || file.getSize() != 0)
        GTEST_SKIP() << "no process file system here";
    juce::MemoryBlock out;
    juce::String error;
    ASSERT_EQ(kelmo::readRegularFile(file, 1 << 20, out, error), FileRead::ok) << error;
    EXPECT_TRUE(out.toString().startsWith("Name:")) << out.toString();

    // The reported size of 0 fits the limit, so tooLarge has to come from the bytes delivered. The
    // buffer still holds the previous read's text, which must be gone afterwards.
    EXPECT_EQ(kelmo::readRegularFile(file, 10, out, error), FileRead::tooLarge);
    EXPECT_EQ(out.getSize(), 0u);
    EXPECT_EQ(error, "is larger than 10 bytes");
}

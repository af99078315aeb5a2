// Showing the preset folder: xdg-open is looked for in the search path and started with the
// folder as its one argument, so no character of the path reaches a shell.
#include "editor/FolderBrowser.h"
#include "support/PresetFixture.h"

#include <gtest/gtest.h>

using acoustic::FolderBrowser;

namespace
{
struct FolderBrowserTest : testing::Test
{
    presetfixture::TempFolder bin;
    presetfixture::TempFolder place;
    juce::File record = place.folder.getChildFile("arguments.txt");

    // A stand-in xdg-open that writes each argument on a line of its own.
    void installOpener(const juce::File& directory, bool executable = true)
    {
        const auto opener = directory.getChildFile("xdg-open");
        ASSERT_TRUE(opener.replaceWithText("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" +
                                           record.getFullPathName() + "'\n",
                                           false, false, "\n"));
        ASSERT_TRUE(opener.setExecutePermission(executable));
    }

    // What the stand-in recorded once it holds `expected`, or after 10 seconds.
    juce::String recorded(const juce::String& expected)
    {
        for (int i = 0; i < 1000 && record.loadFileAsString() != expected; ++i)
            juce::Thread::sleep(10);
        return record.loadFileAsString();
    }
};

TEST_F(FolderBrowserTest, StartsTheOpenerWithTheFolderAsItsOneArgument)
{
    installOpener(bin.folder);
    // Quotes, a command substitution, a semicolon and backquotes stay part of the name.
    const auto folder = place.folder.getChildFile("My \"presets\" $(touch hacked); `id`");
    ASSERT_TRUE(folder.createDirectory().wasOk());
    FolderBrowser browser("relative/bin:" + place.folder.getChildFile("empty").getFullPathName() + ":" +
                          bin.folder.getFullPathName());
    ASSERT_TRUE(browser.show(folder));
    EXPECT_EQ(recorded(folder.getFullPathName() + "\n"), folder.getFullPathName() + "\n");
    EXPECT_FALSE(place.folder.getChildFile("hacked").exists());
    EXPECT_FALSE(juce::File::getCurrentWorkingDirectory().getChildFile("hacked").exists());
}

TEST_F(FolderBrowserTest, WithoutAnOpenerNothingStarts)
{
    presetfixture::TempFolder notExecutable;
    installOpener(notExecutable.folder, false);
    const struct
    {
        const char* what;
        juce::String path;
    } cases[] = {
        {"empty path", ""},
        {"no opener in it", place.folder.getFullPathName()},
        {"an opener that cannot run", notExecutable.folder.getFullPathName()},
        {"relative entries only", "bin:./" + bin.folder.getFileName()},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(FolderBrowser::findOpener(c.path), juce::File()) << c.what;
        FolderBrowser browser(c.path);
        EXPECT_FALSE(browser.show(place.folder)) << c.what;
    }
    juce::Thread::sleep(50);
    EXPECT_FALSE(record.exists());
}

TEST_F(FolderBrowserTest, TheFirstOpenerOnThePathWins)
{
    presetfixture::TempFolder later;
    installOpener(bin.folder);
    installOpener(later.folder);
    EXPECT_EQ(FolderBrowser::findOpener(bin.folder.getFullPathName() + ":" + later.folder.getFullPathName()),
              bin.folder.getChildFile("xdg-open"));
    EXPECT_EQ(FolderBrowser::findOpener(later.folder.getFullPathName() + "::" + bin.folder.getFullPathName()),
              later.folder.getChildFile("xdg-open"));
}
} // namespace

#include "support/gui/TestDisplay.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdio>
#include <cstdlib>
#include <string>

// The plug-ins under test read and write the user's settings (tunings, preset folder, the
// remembered sample folder) and an LV2 host also searches ~/.lv2, where an installed copy of
// the instrument may live. The host therefore runs with a home folder of its own, so it sees
// exactly the bundles it was built with and never touches the user's files.
//
// Tests that open windows use the test display; JUCE connects to it once, when it starts.
int main(int argc, char** argv)
{
    adoptTestDisplay();
    testing::InitGoogleTest(&argc, argv);

    // mkdtemp names and creates the folder in one step: CTest runs several host processes at
    // once, and a shared name would let one delete the bundles another is loading.
    auto pattern = juce::File::getSpecialLocation(juce::File::tempDirectory)
                       .getChildFile("kelmo-host-home-XXXXXX")
                       .getFullPathName()
                       .toStdString();
    if (::mkdtemp(pattern.data()) == nullptr)
    {
        std::perror("kelmo host: cannot make a temporary home folder");
        return 1;
    }
    const juce::File home(juce::String::fromUTF8(pattern.c_str()));
    setenv("HOME", home.getFullPathName().toRawUTF8(), 1);
    setenv("XDG_CONFIG_HOME", home.getChildFile(".config").getFullPathName().toRawUTF8(), 1);
    unsetenv("KELMO_ACOUSTIC_SAMPLES");
    unsetenv("LV2_PATH");

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        // A DAW has its desktop up before it loads a plug-in. Made lazily by the first editor
        // instead, JUCE's dark-mode check would start a child process while an instance's
        // sample loader is reading files, and the thread sanitizer takes the reuse of a file
        // descriptor number between the two for a race.
        if (std::getenv("DISPLAY") != nullptr)
            juce::Desktop::getInstance();
        result = RUN_ALL_TESTS();
    }
    home.deleteRecursively();
    return result;
}

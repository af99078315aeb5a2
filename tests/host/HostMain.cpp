#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdlib>

// The plug-ins under test read and write the user's settings (tunings, preset folder, the
// remembered sample folder) and an LV2 host also searches ~/.lv2, where an installed copy of
// the instrument may live. The host therefore runs with a home folder of its own, so it sees
// exactly the bundles it was built with and never touches the user's files.
int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);

    const auto home = juce::File::getSpecialLocation(juce::File::tempDirectory)
                          .getNonexistentChildFile("kelmo-host-home", "", false);
    home.createDirectory();
    setenv("HOME", home.getFullPathName().toRawUTF8(), 1);
    setenv("XDG_CONFIG_HOME", home.getChildFile(".config").getFullPathName().toRawUTF8(), 1);
    unsetenv("KELMO_ACOUSTIC_SAMPLES");
    unsetenv("LV2_PATH");

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        result = RUN_ALL_TESTS();
    }
    home.deleteRecursively();
    return result;
}

// kelmo-demo-midi: writes the demo songs as Standard MIDI Files.
//
//   kelmo-demo-midi [OUTPUT_DIR]      (default: the demo folder of the source tree)
//
// A file whose content is already exactly right is not touched, so a re-run changes nothing.

#include "DemoSongs.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc > 2 || (argc == 2 && juce::String(argv[1]).startsWith("-")))
    {
        std::fprintf(stderr, "Usage: kelmo-demo-midi [OUTPUT_DIR]\n");
        return 2;
    }
    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile(argc == 2 ? argv[1] : KELMO_DEMO_DIR);
    if (!folder.isDirectory() && !folder.createDirectory())
    {
        std::fprintf(stderr, "kelmo-demo-midi: cannot create %s\n", folder.getFullPathName().toRawUTF8());
        return 1;
    }
    for (const auto& song : acoustic::demo::allDemoSongs())
    {
        juce::MemoryOutputStream bytes;
        if (!song.midi.writeTo(bytes, 1))
            return 1;
        const auto file = folder.getChildFile(song.fileName);
        juce::MemoryBlock existing;
        if (file.existsAsFile() && file.loadFileAsData(existing) && existing == bytes.getMemoryBlock())
            continue;
        if (!file.replaceWithData(bytes.getData(), bytes.getDataSize()))
        {
            std::fprintf(stderr, "kelmo-demo-midi: cannot write %s\n", file.getFullPathName().toRawUTF8());
            return 1;
        }
        std::printf("Wrote %s\n", file.getFullPathName().toRawUTF8());
    }
    return 0;
}

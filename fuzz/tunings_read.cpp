// Fuzzes the reading of the user tunings file: any bytes in tunings.json must give the nine
// built-in tunings followed only by well-formed user tunings, and a save after reading them must
// write a file that reads back as exactly that list plus the saved tuning.
#include "guitar/Tunings.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace
{
void check(bool condition)
{
    if (!condition)
        std::abort();
}

// A memory file system where there is one: every input is written to a file.
juce::File workFolder()
{
    static const juce::File folder =
        (juce::File("/dev/shm").isDirectory() ? juce::File("/dev/shm")
                                              : juce::File::getSpecialLocation(juce::File::tempDirectory))
            .getChildFile("kelmo-fuzz-tunings-" + juce::String::toHexString(juce::Random().nextInt64()));
    return folder;
}

void checkList(const acoustic::TuningLibrary& library)
{
    const auto& builtIns = acoustic::TuningLibrary::builtIns();
    check(library.presets.size() >= builtIns.size());
    for (size_t i = 0; i < builtIns.size(); ++i)
        check(library.presets[i].name == builtIns[i].name && library.presets[i].notes == builtIns[i].notes);
    for (size_t i = builtIns.size(); i < library.presets.size(); ++i)
    {
        const auto& preset = library.presets[i];
        check(preset.name.isNotEmpty() && preset.name == preset.name.trim());
        check(acoustic::TuningLibrary::allowed(preset.notes));
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***);
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size);

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The folder's name is made before the clean-up is registered, so it still exists when the
    // clean-up runs at exit.
    workFolder();
    std::atexit([] { workFolder().deleteRecursively(); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    const auto folder = workFolder();
    folder.deleteRecursively(); // the previous input's file and any copy kept beside it
    check(folder.createDirectory().wasOk());
    const auto file = folder.getChildFile("tunings.json");
    std::FILE* out = std::fopen(file.getFullPathName().toRawUTF8(), "wb");
    check(out != nullptr && std::fwrite(data, 1, size, out) == size && std::fclose(out) == 0);

    acoustic::TuningLibrary library(file);
    checkList(library);

    // Saving rewrites the file from the list; reading it again must give the same list.
    const std::array<int, 6> notes{38, 45, 50, 55, 59, 64};
    check(library.save("Fuzz tuning", notes).stored);
    checkList(library);
    const acoustic::TuningLibrary reread(file);
    check(reread.presets.size() == library.presets.size());
    for (size_t i = 0; i < library.presets.size(); ++i)
        check(reread.presets[i].name == library.presets[i].name &&
              reread.presets[i].notes == library.presets[i].notes);
    return 0;
}

#include "samples/SampleLibrary.h"

#include "kelmo/FileRead.h"

#include <algorithm>

namespace acoustic
{
namespace
{
constexpr int stopTimeoutMs = 15000;

// The right number of recordings is not yet a complete map: a second take of one note, or a
// name with a wrong note, passes the count while leaving a delivered place empty, and that note
// would then play a neighbour transposed under a "ready" status.
bool coversDeliveredMap(const SampleSet& set, int guitar)
{
    for (int string = 0; string < SampleSet::numStrings; ++string)
        for (int layer = 0; layer < SampleSet::numLayers; ++layer)
            for (int note = 0; note < SampleSet::numNotes; ++note)
                if (isDeliveredPlace(guitar, string, layer, note) && set.at(string, layer, note) == nullptr)
                    return false;
    return true;
}

// A guitar's folder below a root; a root that is itself that guitar's folder serves as it.
juce::File guitarFolder(const juce::File& rootDir, int guitar)
{
    const juce::String name = SampleLibrary::guitarFolderName(guitar);
    const auto folder = rootDir.getChildFile(name);
    if (!folder.isDirectory() && rootDir.getFileName() == name)
        return rootDir;
    return folder;
}

// A "Build..." folder with a CMakeLists.txt beside it is a build tree inside a source checkout;
// its sibling "Samples" is where a development build keeps the generated recordings.
constexpr int developmentSearchDepth = 10;
} // namespace

const char* SampleLibrary::guitarFolderName(int guitar) noexcept
{
    return guitar == 0 ? "meta-nylon-guitar" : "meta-steel-guitar";
}

int SampleLibrary::expectedRecordings(int guitar) noexcept
{
    return guitar == 0 ? 348 : 375;
}

bool SampleLibrary::qualifiesAsRoot(const juce::File& folder)
{
    return folder.getChildFile(guitarFolderName(0)).isDirectory() &&
           folder.getChildFile(guitarFolderName(1)).isDirectory();
}

juce::File SampleLibrary::pathFile()
{
    return juce::File::getSpecialLocation(juce::File::userApplicationDataDirectory)
        .getChildFile("Kelmo Audio")
        .getChildFile("Kelmo Acoustic")
        .getChildFile("samples.path");
}

juce::File SampleLibrary::discoverRoot(const juce::String& environmentValue, const juce::File& executable,
                                       const juce::File& rememberedPathFile, juce::String* pathFileProblem)
{
    if (juce::File::isAbsolutePath(environmentValue))
        if (const juce::File candidate(environmentValue); qualifiesAsRoot(candidate))
            return candidate;

    const auto contents = executable.getParentDirectory().getParentDirectory();
    if (contents.getFileName() == "Contents")
        if (const auto candidate = contents.getChildFile("Resources").getChildFile("Samples");
            qualifiesAsRoot(candidate))
            return candidate;

    const auto beside = executable.getSiblingFile("Samples");
    if (qualifiesAsRoot(beside))
        return beside;

    // Read while a plug-in is being created: whatever sits there must not hold up the host.
    juce::MemoryBlock bytes;
    juce::String problem;
    const auto outcome = kelmo::readRegularFile(rememberedPathFile, maxPathFileBytes, bytes, problem);
    if (outcome == kelmo::FileRead::ok)
    {
        const auto remembered = juce::String::createStringFromData(bytes.getData(), int(bytes.getSize())).trim();
        if (!juce::File::isAbsolutePath(remembered))
            problem = "does not hold an absolute path";
        else if (const juce::File candidate(remembered); qualifiesAsRoot(candidate))
            return candidate;
        else
            problem = "names " + candidate.getFullPathName() + ", which does not hold both guitar folders";
    }
    if (outcome != kelmo::FileRead::missing && pathFileProblem != nullptr)
        *pathFileProblem = "The remembered sample folder file " + rememberedPathFile.getFullPathName() + " " +
                           problem + "; it was ignored.";

    auto folder = executable.getParentDirectory();
    for (int examined = 0; examined < developmentSearchDepth; ++examined)
    {
        if (folder.getFileName().startsWithIgnoreCase("Build") &&
            folder.getSiblingFile("CMakeLists.txt").existsAsFile())
            if (const auto candidate = folder.getSiblingFile("Samples"); qualifiesAsRoot(candidate))
                return candidate;
        const auto parent = folder.getParentDirectory();
        if (parent == folder)
            break;
        folder = parent;
    }

    return beside;
}

SampleLibrary::SampleLibrary() : juce::Thread("Acoustic sample loader")
{
    juce::String pathProblem;
    const auto found =
        discoverRoot(juce::SystemStats::getEnvironmentVariable(environmentVariable, {}),
                     juce::File::getSpecialLocation(juce::File::currentExecutableFile), pathFile(), &pathProblem);
    requestRoot(found, false);
    const juce::ScopedLock sl(lock);
    pathFileNote = pathProblem;
}

SampleLibrary::~SampleLibrary()
{
    stopThread(stopTimeoutMs);
    for (auto& slot : sets)
        slot.store(nullptr, std::memory_order_release);
}

void SampleLibrary::requestRoot(juce::File folder, bool rememberFolder)
{
    if (loading.load())
        return;
    stopThread(stopTimeoutMs);

    {
        const juce::ScopedLock sl(lock);
        rootFolder = folder;
        remember = rememberFolder;
        pathFileNote.clear(); // a folder asked for now makes the start-up search history
    }

    if (set(0) == nullptr || set(1) == nullptr)
    {
        loading.store(true);
        setStatus(loadingText);
        if (!startThread(juce::Thread::Priority::background))
        {
            // No thread, no load: leave the library in a state the user can retry from.
            loading.store(false);
            setStatus(missingText, "The sample loader thread could not be started.");
        }
        return;
    }

    // Both guitars are loaded and recordings never change, so only the folder is judged.
    if (qualifiesAsRoot(folder))
    {
        if (rememberFolder)
            writePathFile(folder);
        setStatus(readyText);
    }
    else
    {
        setStatus(needBothText, folder.getFullPathName() + " does not hold both " + guitarFolderName(0) +
                                    " and " + guitarFolderName(1) + ".");
    }
}

juce::String SampleLibrary::status() const
{
    const juce::ScopedLock sl(lock);
    return statusText;
}

juce::String SampleLibrary::statusDetail() const
{
    const juce::ScopedLock sl(lock);
    if (detailText.isEmpty() || pathFileNote.isEmpty())
        return detailText + pathFileNote;
    return detailText + " " + pathFileNote;
}

juce::File SampleLibrary::root() const
{
    const juce::ScopedLock sl(lock);
    return rootFolder;
}

bool SampleLibrary::waitUntilReady(int timeoutMs)
{
    const auto start = juce::Time::getMillisecondCounter();
    if (loading.load())
        while (juce::Time::getMillisecondCounter() - start < juce::uint32(juce::jmax(0, timeoutMs)))
        {
            juce::Thread::sleep(10);
            if (!loading.load())
                break;
        }
    return set(0) != nullptr && set(1) != nullptr;
}

void SampleLibrary::setStatus(const juce::String& text, const juce::String& detail)
{
    const juce::ScopedLock sl(lock);
    statusText = text;
    detailText = detail;
}

juce::String SampleLibrary::countDetail(const juce::File& rootDir)
{
    auto text = "Samples folder " + rootDir.getFullPathName() + ":";
    for (int guitar = 0; guitar < numGuitars; ++guitar)
    {
        const auto folder = guitarFolder(rootDir, guitar);
        text << (guitar == 0 ? " " : "; ") << guitarFolderName(guitar) << " ";
        if (folder.isDirectory())
            text << folder.getNumberOfChildFiles(juce::File::findFiles, "*.wav") << " WAV files";
        else
            text << "missing";
        text << ", " << expectedRecordings(guitar) << " expected";
    }
    return text + ".";
}

void SampleLibrary::writePathFile(const juce::File& folder)
{
    // A path that cannot be remembered only costs the user a new search next time; it is not
    // worth an error in the status line.
    const auto file = pathFile();
    if (file.getParentDirectory().createDirectory().wasOk())
        file.replaceWithText(folder.getFullPathName(), false, false, nullptr);
}

void SampleLibrary::run()
{
    juce::File folder;
    {
        const juce::ScopedLock sl(lock);
        folder = rootFolder;
    }
    const auto offsets = embeddedPitchOffsets();

    for (int guitar = 0; guitar < numGuitars && !threadShouldExit(); ++guitar)
    {
        if (set(guitar) != nullptr)
            continue; // a retry after a partial failure loads only the missing guitar

        auto loaded = loadGuitar(guitar, folder, offsets);
        if (loaded == nullptr)
        {
            loading.store(false);
            return;
        }
        const SampleSet* published = loaded.get();
        ownedSets.push_back(std::move(loaded));
        sets[size_t(guitar)].store(published, std::memory_order_release);
    }

    if (!threadShouldExit())
    {
        bool rememberFolder = false;
        {
            const juce::ScopedLock sl(lock);
            rememberFolder = remember;
        }
        if (rememberFolder)
            writePathFile(folder);
        setStatus(readyText);
    }
    loading.store(false);
}

std::unique_ptr<SampleSet> SampleLibrary::loadGuitar(int guitar, const juce::File& rootDir,
                                                     const juce::var& offsets)
{
    const auto folder = guitarFolder(rootDir, guitar);
    auto files = folder.findChildFiles(juce::File::findFiles, false, "*.wav");
    if (files.size() != expectedRecordings(guitar))
    {
        setStatus(missingText, countDetail(rootDir));
        return nullptr;
    }
    // Directory order differs between file systems; a fixed order makes a duplicate slot resolve
    // the same way everywhere.
    std::sort(files.begin(), files.end(),
              [](const juce::File& a, const juce::File& b) { return a.getFileName() < b.getFileName(); });

    auto result = std::make_unique<SampleSet>();
    // The first file that breaks the map, named in the detail should the map fail.
    juce::String mapProblem;
    std::vector<juce::String> placeNames(size_t(SampleSet::numStrings * SampleSet::numLayers * SampleSet::numNotes));
    for (const auto& file : files)
    {
        if (threadShouldExit())
            return nullptr;

        const auto fileName = file.getFileName();
        const auto place = parseSampleName(fileName);
        if (!place)
        {
            if (mapProblem.isEmpty())
                mapProblem = fileName + " is not a recording's name (Guitar_String_VelNN_Note_Take.wav)";
            continue;
        }
        auto& earlier = placeNames[size_t((place->string * SampleSet::numLayers + place->layer) * SampleSet::numNotes +
                                          place->note)];
        if (mapProblem.isEmpty() && earlier.isNotEmpty())
            mapProblem = fileName + " is a second recording of the string, layer and note of " + earlier;
        else if (mapProblem.isEmpty() && !isDeliveredPlace(guitar, place->string, place->layer, place->note))
            mapProblem = fileName + " names a note that string of this guitar was not recorded at";
        earlier = fileName;

        auto sample = std::make_unique<GuitarSample>();
        if (!sample->load(file))
        {
            setStatus(unreadablePrefix + fileName, file.getFullPathName() +
                                                       " is not a readable 16- or 24-bit PCM WAV file.");
            return nullptr;
        }
        sample->pitchRatio = pitchRatioFor(offsets, fileName);
        result->add(place->string, place->layer, place->note, std::move(sample));
    }

    if (result->count() != expectedRecordings(guitar) || !coversDeliveredMap(*result, guitar))
    {
        setStatus(validationText, "In " + folder.getFullPathName() + ": " +
                                      (mapProblem.isNotEmpty() ? mapProblem : "a delivered note has no recording") + ".");
        return nullptr;
    }
    return result;
}
} // namespace acoustic

// Several processes saving into one preset folder at once. The test binary starts copies of itself
// with "--preset-save-worker" (see TestMain.cpp); each copy is one plug-in instance saving presets.
#include "support/PresetSaveWorker.h"
#include "support/PresetFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <iostream>
#include <map>
#include <thread>

using acoustic::GuitarPresets;
using presetfixture::Processor;
using presetfixture::TempFolder;

namespace
{
constexpr int workerCount = 8;
constexpr int savesPerWorker = 50;
const juce::String lockMessage = "Another instance is saving presets. Try again.";

// Every fifth save goes to one of three names that all workers share; the others are the
// worker's own.
juce::String presetName(int worker, int save)
{
    if (save % 5 == 0)
        return "Shared " + juce::String(save / 5 % 3);
    return "Worker " + juce::String(worker) + " take " + juce::String(save);
}

// The values a save writes: which worker and save it was, and a check value that only a file
// written whole by one save can hold.
void setSignature(Processor& p, int worker, int save)
{
    p.set("p5", static_cast<float>(worker));
    p.set("p6", static_cast<float>(save));
    p.set("p7", static_cast<float>((worker * 7 + save * 3) % 100));
    p.set("capo", static_cast<float>(save % 13));
}

bool signatureHolds(const juce::ValueTree& tree, int& worker, int& save)
{
    auto value = [&](const char* id)
    { return tree.getChildWithProperty("id", id).getProperty("value").toString().getFloatValue(); };
    worker = juce::roundToInt(value("p5"));
    save = juce::roundToInt(value("p6"));
    return juce::roundToInt(value("p7")) == (worker * 7 + save * 3) % 100 &&
           juce::roundToInt(value("capo")) == save % 13;
}

juce::String lockNameFor(const juce::File& folder)
{
    return "Kelmo Acoustic-" + juce::String::toHexString(folder.getFullPathName().toLowerCase().hashCode64());
}

juce::File testExecutable()
{
    return juce::File::getSpecialLocation(juce::File::currentExecutableFile);
}
} // namespace

// The child side: "--preset-save-worker <folder> many <worker> <start time ms>" saves
// savesPerWorker presets (trying again while another process holds the lock, as a user would)
// and checks after each save that the shared presets read back whole;
// "--preset-save-worker <folder> once" saves one preset and prints the store's message.
int presetSaveWorker(int argc, char** argv)
{
    if (argc < 4)
        return 2;
    const auto folder = juce::File(juce::String(juce::CharPointer_UTF8(argv[2])));
    const juce::String mode(argv[3]);
    Processor p(folder);

    if (mode == "once")
    {
        setSignature(p, 99, 0);
        std::cout << p.presets.save("Blocked", p.presets.snapshot(), true).getErrorMessage() << std::flush;
        return 0;
    }
    if (mode != "many" || argc < 6)
        return 2;

    const int worker = juce::String(argv[4]).getIntValue();
    const auto start = juce::String(argv[5]).getLargeIntValue();
    while (juce::Time::currentTimeMillis() < start)
        juce::Thread::sleep(1);

    int retries = 0;
    for (int save = 0; save < savesPerWorker; ++save)
    {
        setSignature(p, worker, save);
        for (;;)
        {
            const auto result = p.presets.save(presetName(worker, save), p.presets.snapshot(), true);
            if (result.wasOk())
                break;
            if (result.getErrorMessage() != lockMessage)
            {
                std::cout << "save " << save << ": " << result.getErrorMessage() << "\n";
                return 1;
            }
            ++retries;
        }

        // Meanwhile other processes replace the shared presets: whenever one is read, it must be
        // whole, as another instance's preset list would read it.
        for (int shared = 0; shared < 3; ++shared)
        {
            const auto file = folder.getChildFile("Shared " + juce::String(shared) + ".kacoustic");
            GuitarPresets::Entry entry;
            juce::ValueTree tree;
            if (!file.existsAsFile())
                continue;
            const auto read = p.presets.read(file, entry, tree);
            if (read.failed())
            {
                std::cout << "read " << file.getFileName() << " during saves: " << read.getErrorMessage()
                          << "\n";
                return 1;
            }
        }
    }
    std::cout << "retries " << retries << std::flush;
    return 0;
}

TEST(PresetConcurrency, EightProcessesSaveIntoOneFolder)
{
    TempFolder temp;
    const auto folder = temp.folder.getChildFile("Presets");
    const auto start = juce::Time::currentTimeMillis() + 1000;

    std::vector<std::unique_ptr<juce::ChildProcess>> children;
    for (int worker = 0; worker < workerCount; ++worker)
    {
        auto child = std::make_unique<juce::ChildProcess>();
        ASSERT_TRUE(child->start(juce::StringArray{testExecutable().getFullPathName(), "--preset-save-worker",
                                                   folder.getFullPathName(), "many", juce::String(worker),
                                                   juce::String(start)}));
        children.push_back(std::move(child));
    }
    for (int worker = 0; worker < workerCount; ++worker)
    {
        const auto output = children[static_cast<size_t>(worker)]->readAllProcessOutput();
        ASSERT_TRUE(children[static_cast<size_t>(worker)]->waitForProcessToFinish(120000));
        EXPECT_EQ(children[static_cast<size_t>(worker)]->getExitCode(), 0u)
            << "worker " << worker << ": " << output;
        EXPECT_TRUE(output.startsWith("retries ")) << output;
    }

    // Every file that exists is a whole preset written by one save; nothing else is left behind.
    Processor reader(folder);
    std::map<juce::String, std::pair<int, int>> found;
    for (const auto& file : folder.findChildFiles(juce::File::findFilesAndDirectories, false, "*"))
    {
        SCOPED_TRACE(file.getFileName());
        ASSERT_TRUE(file.getFileName().endsWith(".kacoustic")) << "no temporary file may remain";
        GuitarPresets::Entry entry;
        juce::ValueTree tree;
        const auto result = reader.presets.read(file, entry, tree);
        ASSERT_TRUE(result.wasOk()) << result.getErrorMessage();
        int worker = -1, save = -1;
        EXPECT_TRUE(signatureHolds(tree, worker, save));
        EXPECT_EQ(entry.name, presetName(worker, save)) << "a file holds the state its own save wrote";
        found[entry.name] = {worker, save};
    }

    // None is lost: every worker's own presets are there with its values, and each shared name
    // holds one of the saves made to it.
    for (int worker = 0; worker < workerCount; ++worker)
    {
        for (int save = 0; save < savesPerWorker; ++save)
        {
            const auto name = presetName(worker, save);
            ASSERT_EQ(found.count(name), 1u) << name.toStdString();
            if (!name.startsWith("Shared"))
            {
                EXPECT_EQ(found[name], std::make_pair(worker, save)) << name.toStdString();
            }
        }
    }
    EXPECT_EQ(found.size(), static_cast<size_t>(workerCount * (savesPerWorker - savesPerWorker / 5) + 3));
}

TEST(PresetConcurrency, AProcessThatCannotTakeTheLockSaysSo)
{
    TempFolder temp;
    const auto folder = temp.folder.getChildFile("Presets");
    const juce::StringArray command{testExecutable().getFullPathName(), "--preset-save-worker",
                                    folder.getFullPathName(), "once"};
    {
        juce::InterProcessLock held(lockNameFor(folder));
        ASSERT_TRUE(held.enter(0));

        juce::ChildProcess child;
        const auto started = juce::Time::getMillisecondCounterHiRes();
        ASSERT_TRUE(child.start(command));
        const auto output = child.readAllProcessOutput();
        ASSERT_TRUE(child.waitForProcessToFinish(30000));
        const auto elapsed = juce::Time::getMillisecondCounterHiRes() - started;

        EXPECT_EQ(output, lockMessage);
        EXPECT_GE(elapsed, 2000.0) << "it waited for the lock first";
        EXPECT_FALSE(folder.getChildFile("Blocked.kacoustic").exists());
        held.exit();
    }

    juce::ChildProcess child;
    ASSERT_TRUE(child.start(command));
    EXPECT_EQ(child.readAllProcessOutput(), "") << "with the lock free the save succeeds";
    EXPECT_TRUE(folder.getChildFile("Blocked.kacoustic").existsAsFile());
}

// Instances in one process, each saving from a thread of its own: every round, all of them try
// to create one new preset under the same name in different letter case. Exactly one save may
// create it; the others find it there.
TEST(PresetConcurrency, InstancesInOneProcessSaveOneAtATime)
{
    TempFolder temp;
    const auto folder = temp.folder.getChildFile("Presets");
    constexpr int rounds = 20;
    std::vector<std::unique_ptr<Processor>> instances;
    for (int i = 0; i < workerCount; ++i)
        instances.push_back(std::make_unique<Processor>(folder));

    std::atomic<int> arrived{0};
    std::vector<std::vector<juce::String>> results(workerCount);
    std::vector<std::thread> threads;
    for (int i = 0; i < workerCount; ++i)
    {
        threads.emplace_back(
            [&, i]
            {
                auto& p = *instances[static_cast<size_t>(i)];
                for (int round = 0; round < rounds; ++round)
                {
                    setSignature(p, i, round);
                    const auto tree = p.presets.snapshot();
                    // Every instance prepared, all start at once.
                    arrived.fetch_add(1);
                    while (arrived.load() < workerCount * (round + 1))
                        std::this_thread::yield();
                    auto name = "Take " + juce::String(round);
                    name = (i % 2 == 0) ? name.toUpperCase() : name.toLowerCase();
                    if (i >= 2)
                        name = name.replaceSection(0, 1, i % 4 < 2 ? "T" : "t");
                    results[static_cast<size_t>(i)].push_back(
                        p.presets.save(name, tree, false).getErrorMessage());
                }
            });
    }
    for (auto& t : threads)
        t.join();

    Processor reader(folder);
    for (int round = 0; round < rounds; ++round)
    {
        SCOPED_TRACE(round);
        int created = 0;
        for (int i = 0; i < workerCount; ++i)
        {
            const auto& message = results[static_cast<size_t>(i)][static_cast<size_t>(round)];
            if (message.isEmpty())
                ++created;
            else
                EXPECT_EQ(message, "A preset with this name already exists.");
        }
        EXPECT_EQ(created, 1);

        juce::Array<juce::File> files;
        for (const auto& file : folder.findChildFiles(juce::File::findFiles, false, "*"))
            if (file.getFileNameWithoutExtension().equalsIgnoreCase("Take " + juce::String(round)))
                files.add(file);
        ASSERT_EQ(files.size(), 1) << "one file per name, whatever its letter case";
        GuitarPresets::Entry entry;
        juce::ValueTree tree;
        ASSERT_TRUE(reader.presets.read(files[0], entry, tree).wasOk());
        int worker = -1, save = -1;
        EXPECT_TRUE(signatureHolds(tree, worker, save));
        EXPECT_EQ(save, round);
        EXPECT_TRUE(results[static_cast<size_t>(worker)][static_cast<size_t>(round)].isEmpty())
            << "the file holds the state of the save that succeeded";
    }
}

#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace acoustic
{
// Shows a folder in the desktop's file browser. On Linux that is xdg-open, started directly with
// the folder as its one argument: no shell ever reads the path, so no character in it can become
// a command (JUCE's own File::startAsProcess goes through "sh -c"). Elsewhere the system's own
// opener. Message thread.
class FolderBrowser
{
public:
    // searchPath: the directories to look for xdg-open in, as the PATH variable lists them.
    explicit FolderBrowser(juce::String searchPath = juce::SystemStats::getEnvironmentVariable("PATH", {}));
    ~FolderBrowser();

    // False when there is no file browser to start or it could not be started.
    bool show(const juce::File& folder);

    // The first executable xdg-open in the directories of searchPath; a missing file when none.
    static juce::File findOpener(const juce::String& searchPath);

private:
    juce::String searchPath;
    // The last opener started; asking it whether it still runs collects it once it has ended.
    std::unique_ptr<juce::ChildProcess> opener;

    JUCE_DECLARE_NON_COPYABLE(FolderBrowser)
};
} // namespace acoustic

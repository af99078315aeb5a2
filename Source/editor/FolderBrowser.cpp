/*
 * Opens a folder in the desktop's file browser. On Linux and BSD, show looks for xdg-open along
 * the search path and starts it as a child process, which the object keeps so that the next show
 * or the destructor can poll it; elsewhere JUCE does the opening.
 */
#include "editor/FolderBrowser.h"

#if JUCE_LINUX || JUCE_BSD
#include <unistd.h>
#endif

namespace acoustic
{
namespace
{
bool isExecutable(const juce::File& file)
{
#if JUCE_LINUX || JUCE_BSD
    // The execute permission counts here, which existsAsFile does not look at.
    return ::access(file.getFullPathName().toRawUTF8(), X_OK) == 0;
#else
    return file.existsAsFile();
#endif
}
} // namespace

FolderBrowser::FolderBrowser(juce::String path) : searchPath(std::move(path)) {}

FolderBrowser::~FolderBrowser()
{
    if (opener != nullptr)
        opener->isRunning();
}

juce::File FolderBrowser::findOpener(const juce::String& path)
{
    for (const auto& directory : juce::StringArray::fromTokens(path, ":", ""))
    {
        if (!juce::File::isAbsolutePath(directory))
            continue; // a relative entry would depend on the host's working directory
        const auto candidate = juce::File(directory).getChildFile("xdg-open");
        if (candidate.existsAsFile() && isExecutable(candidate))
            return candidate;
    }
    return {};
}

bool FolderBrowser::show(const juce::File& folder)
{
#if JUCE_LINUX || JUCE_BSD
    const auto program = findOpener(searchPath);
    if (program == juce::File())
        return false;
    if (opener != nullptr)
        opener->isRunning();
    auto started = std::make_unique<juce::ChildProcess>();
    // Flags of 0 capture neither of the child's output streams.
    if (!started->start(juce::StringArray{program.getFullPathName(), folder.getFullPathName()}, 0))
        return false;
    // Only a successful start replaces the former opener.
    opener = std::move(started);
    return true;
#else
    return folder.startAsProcess();
#endif
}
} // namespace acoustic

#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

// Helpers shared by the sample decoding and sample library tests: WAV images assembled byte by
// byte (so every malformed variant can be built), the delivered file names, and Samples folders
// made in temporary directories.
namespace sample_test
{
using Bytes = std::vector<std::uint8_t>;

void append16(Bytes& b, unsigned v);
void append32(Bytes& b, std::uint32_t v);

// One chunk: a four-character identifier, a payload, and the size written in its header
// (by default the payload's size). Odd payloads get their pad byte unless pad is false.
struct Chunk
{
    std::string id;
    Bytes payload;
    std::int64_t declaredSize = -1;
    bool pad = true;
};

// A "fmt " chunk. size is the payload size (16, 18, 40, ...); extensible chunks carry subFormat
// at offset 24.
Chunk fmtChunk(unsigned tag, unsigned channels, std::uint32_t rate, unsigned bits, unsigned size = 16,
               unsigned subFormat = 1);

// A "data" chunk holding the given frames (interleaved values at full scale ±1) at bits 16 or 24.
Chunk dataChunk(const std::vector<float>& interleaved, unsigned bits);

// "RIFF" size "WAVE" followed by the chunks.
Bytes riff(std::initializer_list<Chunk> chunks);

juce::MemoryBlock toBlock(const Bytes& b);

// Every delivered recording's file name, nylon (guitar 0) or steel (guitar 1), with its place.
struct Recording
{
    juce::String fileName;
    int string = 0;
    int layer = 0;
    int note = 0;
};
std::vector<Recording> deliveredRecordings(int guitar);

// The generated quick set made by the test fixture, if this run has one (empty otherwise).
juce::File generatedQuickSet();

// The generated set the sample tests use: the folder named by KELMO_CHECK_SAMPLES when it holds
// both guitars (a full set, to check it the same way), else the quick set made by the test
// fixture, else nothing (an empty File).
juce::File generatedSampleSet();

// A new, empty folder in the temporary directory that no other process can be handed, however
// many test processes run at once.
juce::File makeUniqueTempFolder(const char* prefix);

// Fills root/meta-nylon-guitar and root/meta-steel-guitar (only those guitars asked for) with
// every delivered recording: links to the generated set when there is one, otherwise tiny
// recordings written here.
void populateRoot(const juce::File& root, bool nylon = true, bool steel = true);

// Sets or clears an environment variable for the life of the object, then restores it.
class ScopedEnvironment
{
public:
    ScopedEnvironment(const char* name, const juce::String& value, bool set = true);
    ~ScopedEnvironment();

private:
    std::string name;
    bool hadValue = false;
    std::string previous;
};
} // namespace sample_test

/*
 * Builds WAV images byte by byte and fills folders with guitar recordings for tests. For an image,
 * fmtChunk() and dataChunk() make payloads, riff() joins them behind a header and toBlock() copies
 * the bytes into a JUCE block. For a folder, deliveredRecordings() lists names and pitches, and
 * populateRoot() turns each entry into a link to a generated file or a short synthesised tone.
 * ScopedEnvironment changes an environment variable for the whole process until it is destroyed.
 */
#include "support/SampleTestSupport.h"

#include "guitar/Neck.h"
#include "samples/SampleData.h"

#include <cmath>
#include <cstdlib>

namespace sample_test
{
// Low byte first, as RIFF requires: 0x1234 is stored as 34 12. Bits above the sixteenth are
// dropped.
void append16(Bytes& b, unsigned v)
{
    b.push_back(std::uint8_t(v & 0xff));
    b.push_back(std::uint8_t((v >> 8) & 0xff));
}

void append32(Bytes& b, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(std::uint8_t((v >> (8 * i)) & 0xff));
}

// The byte rate and frame size are derived from the other fields: stereo at 48000 Hz and 24 bits
// gives 288000 bytes per second and 6 bytes per frame. The values are not checked, so a test can
// ask for an invalid combination.
Chunk fmtChunk(unsigned tag, unsigned channels, std::uint32_t rate, unsigned bits, unsigned size,
               unsigned subFormat)
{
    Chunk c{"fmt ", {}};
    append16(c.payload, tag);
    append16(c.payload, channels);
    append32(c.payload, rate);
    append32(c.payload, rate * channels * (bits / 8));
    append16(c.payload, channels * (bits / 8));
    append16(c.payload, bits);
    while (c.payload.size() < size)
        c.payload.push_back(0);
    // The sub-format takes bytes 24 and 25, so the payload needs at least 26 bytes. The extension
    // fields before it keep the zeros of the padding.
    if (size >= 26)
    {
        c.payload[24] = std::uint8_t(subFormat & 0xff);
        c.payload[25] = std::uint8_t(subFormat >> 8);
    }
    // The padding loop can only lengthen the payload; this cuts it when a test asks for fewer than
    // the 16 bytes already written.
    c.payload.resize(size);
    return c;
}

Chunk dataChunk(const std::vector<float>& interleaved, unsigned bits)
{
    Chunk c{"data", {}};
    for (const float v : interleaved)
    {
        // Any depth other than 24 is scaled as 16 bits. The positive limit is one step below full
        // scale: at 16 bits 1.0 becomes 32767, while -1.0 becomes -32768.
        const double scale = bits == 24 ? 8388608.0 : 32768.0;
        const auto q =
            std::int32_t(std::lround(std::fmax(-scale, std::fmin(scale - 1.0, double(v) * scale))));
        // The unsigned copy keeps the two's complement bits for the shifts, so -1 at 16 bits is
        // written as ff ff.
        const auto u = std::uint32_t(q);
        for (unsigned i = 0; i < bits / 8; ++i)
            c.payload.push_back(std::uint8_t((u >> (8 * i)) & 0xff));
    }
    return c;
}

Bytes riff(std::initializer_list<Chunk> chunks)
{
    Bytes body;
    for (const auto& c : chunks)
    {
        body.insert(body.end(), c.id.begin(), c.id.end());
        // A declared size replaces only the number in the header; the payload is still written
        // whole, and the pad byte below depends on its real length.
        append32(body, std::uint32_t(c.declaredSize >= 0 ? c.declaredSize : std::int64_t(c.payload.size())));
        body.insert(body.end(), c.payload.begin(), c.payload.end());
        if ((c.payload.size() & 1) && c.pad)
            body.push_back(0);
    }
    Bytes out{'R', 'I', 'F', 'F'};
    // Counts the bytes really present, headers and pads included, plus 4 for "WAVE". A 16-byte and
    // a 3-byte payload give 24 + 12 + 4 = 40.
    append32(out, std::uint32_t(body.size() + 4));
    out.insert(out.end(), {'W', 'A', 'V', 'E'});
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

juce::MemoryBlock toBlock(const Bytes& b)
{
    return juce::MemoryBlock(b.data(), b.size());
}

std::vector<Recording> deliveredRecordings(int guitar)
{
    static const char* strings[] = {"StringLowE", "StringA", "StringD", "StringG", "StringB", "StringHighE"};
    static const char* nylonLayers[] = {"Vel01Finger", "Vel02Pick", "Vel03Pick"};
    static const char* steelLayers[] = {"Vel01", "Vel02", "Vel03"};
    static const char* pitchNames[] = {"C", "Cs", "D", "Ds", "E", "F", "Fs", "G", "Gs", "A", "As", "B"};

    std::vector<Recording> list;
    for (int s = 0; s < 6; ++s)
        for (int layer = 0; layer < 3; ++layer)
        {
            for (int fret = 0; fret <= acoustic::highestFret(guitar, s); ++fret)
            {
                const int note = acoustic::standardTuning[(size_t)s] + fret;
                if (!acoustic::isRecordedFret(guitar, s, fret))
                    continue;
                Recording r;
                // The octave number puts middle C, note 60, at C4. Note 40 has remainder 4 and
                // quotient 3, which gives "E2".
                r.fileName = juce::String(guitar == 0 ? "INSGuitarNylon_" : "INSGuitarSteel_") + strings[s] +
                             "_" + (guitar == 0 ? nylonLayers[layer] : steelLayers[layer]) + "_" +
                             pitchNames[note % 12] + juce::String(note / 12 - 1) + "_01.wav";
                r.string = s;
                r.layer = layer;
                r.note = note;
                list.push_back(r);
            }
        }
    return list;
}

namespace
{
bool holdsBothGuitars(const juce::File& dir)
{
    return dir.getChildFile("meta-nylon-guitar").isDirectory() &&
           dir.getChildFile("meta-steel-guitar").isDirectory();
}
} // namespace

juce::File generatedQuickSet()
{
    if (const juce::File dir(KELMO_TEST_SAMPLES_DIR); holdsBothGuitars(dir))
        return dir;
    return {};
}

juce::File generatedSampleSet()
{
    // The path is tested for being absolute before a juce::File is made from it, because that
    // constructor asserts on relative paths. A choice that fails either test falls through to the
    // quick set.
    if (const char* chosen = std::getenv("KELMO_CHECK_SAMPLES"))
        if (const auto path = juce::String::fromUTF8(chosen); juce::File::isAbsolutePath(path))
            if (const juce::File dir(path); holdsBothGuitars(dir))
                return dir;
    return generatedQuickSet();
}

juce::File makeUniqueTempFolder(const char* prefix)
{
    // mkdtemp picks the name and creates the folder in one step, so two processes can never end
    // up sharing (and deleting) each other's folder.
    auto pattern = juce::File::getSpecialLocation(juce::File::tempDirectory)
                       .getChildFile(juce::String(prefix) + "-XXXXXX")
                       .getFullPathName()
                       .toStdString();
    // mkdtemp() overwrites the six X's in place, so the pattern must be a writable string, and the
    // final name is read back from it. The caller has to delete the folder.
    if (::mkdtemp(pattern.data()) == nullptr)
        return {};
    return juce::File(juce::String::fromUTF8(pattern.c_str()));
}

void populateRoot(const juce::File& root, bool nylon, bool steel)
{
    const auto generated = generatedSampleSet();
    for (int guitar = 0; guitar < 2; ++guitar)
    {
        if ((guitar == 0 && !nylon) || (guitar == 1 && !steel))
            continue;
        const juce::String folderName = guitar == 0 ? "meta-nylon-guitar" : "meta-steel-guitar";
        const auto folder = root.getChildFile(folderName);
        folder.createDirectory();
        for (const auto& r : deliveredRecordings(guitar))
        {
            const auto target = folder.getChildFile(r.fileName);
            if (generated != juce::File())
            {
                // The true replaces an existing link. Opening the target for writing would reach
                // the shared generated file.
                generated.getChildFile(folderName).getChildFile(r.fileName).createSymbolicLink(target, true);
                continue;
            }
            // A short decaying tone at the recording's pitch: enough for the decoder and the
            // analysis, small enough that a whole set is written in a moment.
            juce::AudioBuffer<float> audio(1, 256);
            // Equal temperament around note 69 at 440 Hz: note 57 is twelve semitones lower and
            // gives 220 Hz.
            const double hz = 440.0 * std::pow(2.0, (r.note - 69) / 12.0);
            for (int i = 0; i < audio.getNumSamples(); ++i)
                audio.setSample(0, i,
                                float(0.5 * std::exp(-i / 100.0) *
                                      std::sin(2.0 * juce::MathConstants<double>::pi * hz * i / 48000.0)));
            const auto image = acoustic::encodePcmWav(audio, 48000, 24);
            target.replaceWithData(image.getData(), image.getSize());
        }
    }
}

ScopedEnvironment::ScopedEnvironment(const char* variable, const juce::String& value, bool set)
    : name(variable)
{
    // The old value is copied before the change, since setenv() may invalidate the pointer from
    // getenv(). hadValue tells a variable that was empty from one that was not set.
    if (const char* old = std::getenv(variable))
    {
        hadValue = true;
        previous = old;
    }
    if (set)
        ::setenv(variable, value.toRawUTF8(), 1);
    else
        ::unsetenv(variable);
}

// Objects for the same variable must be destroyed in reverse order of creation, or an outer value
// is overwritten by an inner one.
ScopedEnvironment::~ScopedEnvironment()
{
    if (hadValue)
        ::setenv(name.c_str(), previous.c_str(), 1);
    else
        ::unsetenv(name.c_str());
}
} // namespace sample_test

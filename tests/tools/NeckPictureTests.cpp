// The neck picture Resources/neck_studio.png: kelmo-neck paints it again pixel for pixel, it is
// embedded as the resource the fretboard loads, and its board, nut and body end lie where the
// fretboard draws the nut, wires and strings over it.

#include <GuitarArt.h>

#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

namespace
{
juce::File committedPicture()
{
    return juce::File(KELMO_SOURCE_DIR).getChildFile("Resources/neck_studio.png");
}

juce::Image decode(const juce::File& file)
{
    return juce::ImageFileFormat::loadFrom(file);
}

// The fretboard draws the picture scaled into (112, -89, W - 92, 440) of its 1272 x 250 area.
constexpr double fretboardWidth = 1272.0;

juce::Point<int> pictureAt(double fretboardX, double fretboardY, const juce::Image& picture)
{
    const double x = (fretboardX - 112.0) * picture.getWidth() / (fretboardWidth - 92.0);
    const double y = (fretboardY + 89.0) * picture.getHeight() / 440.0;
    return {static_cast<int>(x), static_cast<int>(y)};
}

// Mean Rec. 601 luma and red-minus-blue over the 3 x 3 pixels around a point.
struct Probe
{
    double luma = 0.0;
    double warmth = 0.0;
};

Probe probe(const juce::Image& picture, juce::Point<int> at)
{
    Probe p;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
        {
            const juce::Colour c = picture.getPixelAt(at.x + dx, at.y + dy);
            p.luma += (0.299 * c.getRed() + 0.587 * c.getGreen() + 0.114 * c.getBlue()) / 9.0;
            p.warmth += (c.getRed() - c.getBlue()) / 9.0;
        }
    return p;
}
} // namespace

TEST(NeckPicture, ToolRepaintsTheCommittedPixels)
{
    const juce::File tool(KELMO_NECK_PATH);
    ASSERT_TRUE(tool.existsAsFile()) << "build kelmo-neck first: " << tool.getFullPathName();
    const juce::File output = juce::File(KELMO_BINARY_DIR).getChildFile("neck_studio-regenerated.png");

    juce::ChildProcess process;
    ASSERT_TRUE(process.start(juce::StringArray{tool.getFullPathName(), output.getFullPathName()}));
    const juce::String log = process.readAllProcessOutput();
    ASSERT_TRUE(process.waitForProcessToFinish(120000));
    ASSERT_EQ(process.getExitCode(), 0u) << log;

    // The PNG bytes may differ with the zlib that wrote them; the decoded pixels may not.
    const juce::Image regenerated = decode(output), committed = decode(committedPicture());
    ASSERT_TRUE(committed.isValid());
    ASSERT_TRUE(regenerated.isValid());
    ASSERT_EQ(regenerated.getWidth(), committed.getWidth());
    ASSERT_EQ(regenerated.getHeight(), committed.getHeight());

    const juce::Image::BitmapData a(regenerated, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData b(committed, juce::Image::BitmapData::readOnly);
    int differing = 0;
    juce::String first;
    for (int y = 0; y < committed.getHeight(); ++y)
        for (int x = 0; x < committed.getWidth(); ++x)
            if (a.getPixelColour(x, y) != b.getPixelColour(x, y))
            {
                if (differing++ == 0)
                    first << x << ", " << y << ": " << a.getPixelColour(x, y).toString() << " instead of "
                          << b.getPixelColour(x, y).toString();
            }
    EXPECT_EQ(differing, 0) << "Resources/neck_studio.png is stale: regenerate it with kelmo-neck (first at "
                            << first << ")";
}

TEST(NeckPicture, IsEmbeddedAsTheFretboardsResource)
{
    int size = 0;
    const char* data = GuitarArt::getNamedResource("neck_studio_png", size);
    ASSERT_NE(data, nullptr);

    juce::MemoryBlock committed;
    ASSERT_TRUE(committedPicture().loadFileAsData(committed));
    EXPECT_TRUE(juce::MemoryBlock(data, static_cast<size_t>(size)) == committed);
    EXPECT_LE(size, 2500000);

    const juce::Image image = juce::ImageFileFormat::loadFrom(data, static_cast<size_t>(size));
    EXPECT_EQ(image.getWidth(), 2172);
    EXPECT_EQ(image.getHeight(), 724);
}

// Points of the fretboard (x, y in its own 1272 x 250 area) and what the picture must show there.
struct Landmark
{
    const char* what;
    double x, y;
    double minLuma, maxLuma;
    bool wood; // warm: red well above blue
};

TEST(NeckPicture, PartsLieUnderTheFretboardsNutWiresAndStrings)
{
    const juce::Image picture = decode(committedPicture());
    ASSERT_TRUE(picture.isValid());

    const Landmark landmarks[] = {
        {"the nut, just before the strings start at x = 146", 141.0, 127.0, 140.0, 255.0, false},
        {"the board just after the nut", 151.0, 127.0, 0.0, 90.0, true},
        {"the board under the high E string", 600.0, 54.0, 0.0, 90.0, true},
        {"the board under the low E string", 600.0, 199.0, 0.0, 90.0, true},
        {"the board at the last fret wire (x = 1161)", 1163.0, 127.0, 0.0, 90.0, true},
        {"the binding under the wires' upper ends (y = 37)", 600.0, 37.0, 100.0, 255.0, true},
        {"the binding under the wires' lower ends (y = 218)", 600.0, 218.0, 100.0, 255.0, true},
        {"the backdrop above the board", 600.0, 28.0, 0.0, 60.0, false},
        {"the backdrop below the board", 600.0, 228.0, 0.0, 60.0, false},
        {"the sound hole beyond the board's end", 1185.0, 127.0, 0.0, 20.0, false},
    };
    for (const Landmark& mark : landmarks)
    {
        const Probe p = probe(picture, pictureAt(mark.x, mark.y, picture));
        EXPECT_GE(p.luma, mark.minLuma) << mark.what;
        EXPECT_LE(p.luma, mark.maxLuma) << mark.what;
        if (mark.wood)
            EXPECT_GT(p.warmth, 15.0) << mark.what;
        else
            EXPECT_LT(p.warmth, 40.0) << mark.what;
    }
}

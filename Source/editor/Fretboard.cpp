/*
 * Draws a playable guitar neck and turns mouse gestures on it into pluck commands for the
 * processor. One set of geometry functions, fretX, stringY and notePoint, places the frets,
 * strings and notes; positionAt and stringAt go the other way to find the note under the mouse, so
 * the two sides must change together. A press settles whether the whole gesture picks single notes
 * or strums the selected shape, and playAt then follows the drag. Painting reads mode, tuning,
 * capo, shape and sounding notes afresh from the processor.
 */
#include "editor/Fretboard.h"

#include "editor/EditorFont.h"
#include "editor/Palette.h"
#include "guitar/Neck.h"
#include "plugin/Processor.h"

#include "GuitarArt.h"

#include <cmath>

namespace acoustic
{
namespace
{
// The play area's height range, the nut and the open-string column.
constexpr float playTop = 39.0f, playBottom = 214.0f;
constexpr float nutX = 146.0f, openColumnX = 82.0f;
// The glow around a sounding note; the frame inside it is smaller.
constexpr float ringRadius = 18.0f;

juce::Image loadNeck()
{
    int size = 0;
    const char* data = GuitarArt::getNamedResource("neck_studio_png", size);
    // ImageCache lets several editors share one decoded picture; a resource that is not found
    // gives a null image.
    return data != nullptr ? juce::ImageCache::getFromMemory(data, size) : juce::Image{};
}

// In C++ the result of % keeps the sign of the dividend, so 12 is added before the second one: -1
// stays -1, then becomes 11, while 42 gives 6.
int pitchClass(int pitch)
{
    return ((pitch % 12) + 12) % 12;
}

// The wound strings' winding: short slanted strokes from just behind the nut to the right edge.
juce::Path windingPath(float y, float width)
{
    juce::Path p;
    for (float x = 147.0f; x < width; x += 3.2f)
        p.addLineSegment({x, y - 0.7f, x + 0.5f, y + 0.6f}, 0.4f);
    return p;
}
} // namespace

Fretboard::Fretboard(AcousticProcessor& owner) : processor(owner), neck(loadNeck())
{
    setComponentID("fretboard");
    setTitle("Playable guitar fretboard");
    setMouseCursor(juce::MouseCursor::PointingHandCursor);
}

// The mode decides the count and, through fretX, the place of the wires, so it is asked anew on
// each call instead of being kept.
int Fretboard::fretCount() const
{
    return highestFretOfAnyString(processor.value("mode") > 0.5f ? steelGuitar : nylonGuitar);
}

// In equal temperament wire n lies at 1 - 2^(-n/12) of the string's length. Dividing by k
// stretches that scale so that the nut stays at nutX and the last wire lands 111 pixels from the
// right edge whatever the fret count, at 146 + width - 257. With 19 frets the twelfth wire sits at
// 0.5 / 0.666, about 75% of the span.
float Fretboard::fretX(int fret) const
{
    const double k = 1.0 - std::exp2(-fretCount() / 12.0);
    return (float)(nutX + ((double)getWidth() - 257.0) * (1.0 - std::exp2(-fret / 12.0)) / k);
}

// Rows are 29 pixels apart with the highest string on top: string 5 lies at 54, string 0 at 199.
float Fretboard::stringY(int string) const
{
    return 54.0f + 29.0f * (float)(5 - string);
}

// Frets count from the nut, so fret 0 belongs to the open column only without a capo. With the
// capo on 2, fret 2 is drawn there and fret 3 midway between wires 2 and 3.
juce::Point<float> Fretboard::notePoint(int string, int fret) const
{
    const float x = fret == processor.guitarSetup().capo ? openColumnX : (fretX(fret - 1) + fretX(fret)) * 0.5f;
    return {x, stringY(string)};
}

// Has to cover the ring paintStrings draws, or a note that stops would leave traces: 18 pixels
// each way plus 2 make at least 40 by 40. A fret behind the capo or past the last one yields an
// empty area, as no ring is drawn there.
juce::Rectangle<int> Fretboard::soundingArea(int string, int fret) const
{
    if (string < 0 || string > 5 || fret < processor.guitarSetup().capo || fret > fretCount())
        return {};
    const auto p = notePoint(string, fret);
    // Two pixels more for the edges' antialiasing.
    return juce::Rectangle<float>{p.x - ringRadius, p.y - ringRadius, 2.0f * ringRadius, 2.0f * ringRadius}
        .expanded(2.0f)
        .getSmallestIntegerContainer();
}

// Inverts stringY to the nearest row. The play area reaches 15 pixels past the outer strings, just
// over half a row, so the clamp is needed: y = 39 rounds to row -1, hence string 6, cut to 5; y =
// 214 rounds to row 6, hence string -1, raised to 0.
int Fretboard::stringAt(float y)
{
    const int row = (int)std::round((y - 54.0f) / 29.0f); // half away from zero
    return juce::jlimit(0, 5, 5 - row);
}

Fretboard::Position Fretboard::positionAt(juce::Point<float> p) const
{
    if (p.y < playTop || p.y > playBottom)
        return {};
    const int string = stringAt(p.y);
    const int capo = processor.guitarSetup().capo;
    // The open-string column plays at the capo, the lowest fret that can sound.
    if (p.x >= 2.0f && p.x <= 112.0f)
        return {string, capo};
    if (p.x < 134.0f)
        return {};
    const int frets = fretCount();
    if (p.x > fretX(frets) + 10.0f)
        return {};
    // Finds the first wire at or to the right of p, so the space between wires 2 and 3 gives fret
    // 3. Just before the nut the result is 0, the open string, and the 10 pixels allowed past the
    // last wire still count as the last fret.
    int fret = 0;
    while (fret < frets && p.x > fretX(fret))
        ++fret;
    // Behind the capo nothing plays; the capo's own fret is played from the open-string column.
    if (fret < capo || (capo > 0 && p.x < fretX(capo)))
        return {};
    return {string, fret};
}

void Fretboard::pluck(int string, int fret)
{
    // Dividing by 127 turns a MIDI-style velocity into a fraction: 127 becomes 1.
    processor.enqueue({GuitarCommand::Pluck, string, fret, processor.value("velocity") / 127.0f});
}

void Fretboard::playAt(juce::Point<float> p)
{
    if (!strumming)
    {
        const auto q = positionAt(p);
        // lastPlayed survives when the pointer leaves the neck, so coming back to the same
        // position does not pluck again; passing over another note first does.
        if (q.string < 0 || q == lastPlayed)
            return;
        pluck(q.string, q.fret);
        lastPlayed = q;
        return;
    }

    // A strum checks only the height, so the drag may drift sideways out of its zone.
    if (p.y < playTop || p.y > playBottom)
        return;
    const auto shape = processor.selectedShape();
    const int to = stringAt(p.y);
    // The first point of a gesture has no earlier string and covers just its own.
    const int from = lastPlayed.string >= 0 ? lastPlayed.string : to;
    const int step = to >= from ? 1 : -1;
    // Every string crossed since the last point, so a fast drag that skips rows plays them too.
    for (int t = from;; t += step)
    {
        // strummed holds one bit per string and lets each sound once per gesture, even when the
        // drag turns back. Going from string 1 to 4 visits 1, 2, 3 and 4 in the drag's direction;
        // if string 1 has already sounded, its bit skips it. A negative fret marks a string the
        // shape leaves out.
        const int fret = shape.frets[(size_t)t];
        if ((strummed & (1u << t)) == 0 && fret >= 0 && processor.stringEnabled(t))
        {
            pluck(t, fret);
            strummed |= 1u << t;
        }
        if (t == to)
            break;
    }
    lastPlayed.string = to;
}

void Fretboard::mouseDown(const juce::MouseEvent& e)
{
    grabKeyboardFocus();
    lastPlayed = {};
    strummed = 0;
    // The decision holds for the whole drag. The limit lies 2 pixels left of the painted zone, and
    // a press in the 16 pixels between positionAt's right limit and this one plays nothing.
    strumming = e.position.x > fretX(fretCount()) + 26.0f;
    playAt(e.position);
}

void Fretboard::mouseDrag(const juce::MouseEvent& e)
{
    playAt(e.position);
}

void Fretboard::mouseMove(const juce::MouseEvent& e)
{
    const auto q = positionAt(e.position);
    // Without this test the whole board would be redrawn for each small movement of the mouse.
    if (q != hover)
    {
        hover = q;
        repaint();
    }
}

void Fretboard::mouseExit(const juce::MouseEvent&)
{
    hover = {};
    repaint();
}

void Fretboard::mouseUp(const juce::MouseEvent&)
{
    // strummed can stay as it is, since the next press clears it.
    lastPlayed = {};
    strumming = false;
}

void Fretboard::paint(juce::Graphics& g)
{
    const float w = (float)getWidth();
    g.setImageResamplingQuality(juce::Graphics::highResamplingQuality);
    neck.draw(g, {112.0f, -89.0f, w - 92.0f, 440.0f}, getLocalBounds());

    const juce::Rectangle<float> column{2.0f, 33.0f, 109.0f, 187.0f};
    g.setColour(juce::Colour{0xFF0F1214});
    g.fillRoundedRectangle(column, 8.0f);
    g.setColour(juce::Colour{0xFF40464A});
    g.drawRoundedRectangle(column, 8.0f, 1.0f);

    g.setColour(juce::Colour{0xFF16191B}.withAlpha(0.94f));
    g.fillRect(juce::Rectangle<float>{122.0f, 225.0f, w - 122.0f, 25.0f});

    g.setColour(secondary);
    g.setFont(font(12.0f, true));
    g.drawText("OPEN STRINGS", juce::Rectangle<int>{4, 6, 108, 20}, juce::Justification::centred, false);

    // The order is back to front: the capo's shade has to darken strings already drawn, and the
    // hover frame lies above both.
    paintFrets(g);
    paintStrings(g);
    paintCapo(g);
    paintHover(g);
    paintStrumZone(g);
}

void Fretboard::paintFrets(juce::Graphics& g) const
{
    // Needs f of at least 1, as it reads the wire before it.
    const auto middle = [this](int f) { return (fretX(f - 1) + fretX(f)) * 0.5f; };

    g.setColour(juce::Colour{0xFFD0C6AD}.withAlpha(0.55f));
    for (int f : {3, 5, 7, 9, 12, 15, 17, 19})
    {
        const float x = middle(f) - 3.0f;
        if (f == 12)
        {
            g.fillEllipse(x, 94.0f, 6.0f, 6.0f);
            g.fillEllipse(x, 150.0f, 6.0f, 6.0f);
        }
        else
        {
            g.fillEllipse(x, 123.0f, 6.0f, 6.0f);
        }
    }

    const int frets = fretCount();
    const auto numberFont = font(12.0f, false);
    for (int f = 1; f <= frets; ++f)
    {
        const float x = fretX(f);
        g.setColour(juce::Colours::black.withAlpha(0.5f));
        g.fillRect(juce::Rectangle<float>{x + 1.0f, 38.0f, 2.7f, 179.0f});

        g.setGradientFill(juce::ColourGradient{juce::Colour{0xFF666D70}, x - 1.2f, 38.0f, juce::Colour{0xFFEDE9DC},
                                               x + 0.6f, 38.0f, false});
        g.fillRoundedRectangle(x - 1.2f, 37.0f, 2.8f, 181.0f, 1.0f);

        g.setColour(juce::Colour{0xFFF8F1DB}.withAlpha(0.6f));
        g.drawVerticalLine((int)x, 39.0f, 217.0f);

        g.setColour(secondary);
        g.setFont(numberFont);
        g.drawText(juce::String(f), juce::Rectangle<int>{(int)middle(f) - 14, 229, 28, 20},
                   juce::Justification::centred, false);
    }
}

void Fretboard::paintStrings(juce::Graphics& g) const
{
    const float w = (float)getWidth();
    const auto shape = processor.selectedShape();
    const auto setup = processor.guitarSetup();
    const int capo = setup.capo;
    const int frets = fretCount();
    const int liveRoot = processor.liveChordRoot();
    // The root of a live chord takes precedence over the selected one; a negative value means
    // there is none.
    const int root = liveRoot >= 0 ? liveRoot : (int)processor.value("root");
    const bool steel = processor.value("mode") > 0.5f;

    for (int s = 0; s < 6; ++s)
    {
        const float y = stringY(s);
        const bool wound = s < 3;
        const float t = s == 0 ? 1.7f : s == 1 ? 1.4f : s == 2 ? 1.1f : 0.75f;
        const juce::Colour c{steel ? (wound ? 0xFFC4A06Au : 0xFFD8DADDu) : (wound ? 0xFFBDAC8Au : 0xFFECE3CDu)};
        const auto line = [&](float at, float thickness) { g.drawLine(nutX, at, w, at, thickness); };

        // Shadow, dark edge, core and highlight make the string look round, each line a little
        // higher than the last.
        g.setColour(juce::Colours::black.withAlpha(0.58f));
        line(y + 2.0f, t + 1.0f);
        g.setColour(c.darker(0.3f));
        line(y, t + 0.6f);
        g.setColour(c);
        line(y - 0.35f, t);
        g.setColour(juce::Colours::white.withAlpha(0.45f));
        line(y - 0.8f, 0.35f);
        // The winding is hundreds of strokes; a ring's repaint seldom reaches more than its own string.
        if (wound && g.clipRegionIntersects(juce::Rectangle<float>{nutX, y - 2.0f, w - nutX, 4.0f}.getSmallestIntegerContainer()))
        {
            g.setColour(juce::Colours::black.withAlpha(0.25f));
            g.fillPath(windingPath(y, w));
        }

        // The capo raises the open note: a tuning of 40 with the capo on 2 names pitch 42.
        const int open = setup.tuning[(size_t)s] + capo;
        g.setColour(light);
        g.setFont(font(14.0f, true));
        g.drawText(ChordLibrary::noteName(open), juce::Rectangle<float>{12.0f, y - 11.0f, 42.0f, 22.0f},
                   juce::Justification::centredLeft, false);

        // The open-string chip: lit when the chord plays the string open (at the capo).
        const bool enabled = processor.stringEnabled(s);
        const int fret = shape.frets[(size_t)s];
        const bool played = enabled && fret == capo;
        g.setColour(played ? (pitchClass(open) == root ? amber : sage) : juce::Colour{0xFF242A2E});
        g.fillRoundedRectangle(openColumnX - 17.0f, y - 10.0f, 34.0f, 20.0f, 6.0f);
        g.setColour(played ? juce::Colour{0xFF111517} : secondary);
        g.setFont(font(13.0f, true));
        // A string fretted above the capo also shows 0, only unlit; x stands for one the shape
        // leaves out or that is switched off.
        g.drawText(enabled && fret >= 0 ? "0" : "x", juce::Rectangle<float>{openColumnX - 15.0f, y - 10.0f, 30.0f, 20.0f},
                   juce::Justification::centred, false);

        if (fret > capo)
        {
            const auto p = notePoint(s, fret);
            // The fret already counts from the nut, so the capo must not be added again. A string
            // that is switched off keeps its marker, faded to 0.22.
            const int pitch = fret + shape.tuning[(size_t)s];
            g.setColour(juce::Colours::black.withAlpha(0.4f));
            g.fillEllipse(p.x - 11.0f, p.y - 9.0f, 23.0f, 23.0f);
            g.setColour((pitchClass(pitch) == root ? amber : sage).withAlpha(enabled ? 0.94f : 0.22f));
            g.fillEllipse(p.x - 10.5f, p.y - 10.5f, 21.0f, 21.0f);
            g.setColour(juce::Colour{0xFF121716});
            g.setFont(font(12.0f, true));
            g.drawText(ChordLibrary::pitchName(pitch), juce::Rectangle<int>{(int)p.x - 13, (int)p.y - 10, 26, 20},
                       juce::Justification::centred, false);
        }

        const int sounding = processor.soundingFret(s);
        // These bounds and the ring's radius must agree with soundingArea, which names the pixels
        // to repaint for a note.
        if (sounding >= capo && sounding <= frets)
        {
            const auto p = notePoint(s, sounding);
            g.setColour(juce::Colour{0xFFFFE1AA}.withAlpha(0.16f));
            g.fillEllipse(p.x - ringRadius, p.y - ringRadius, 2.0f * ringRadius, 2.0f * ringRadius);
            g.setColour(juce::Colour{0xFFFFE6BA});
            g.drawRoundedRectangle(p.x - 15.0f, p.y - 12.0f, 30.0f, 24.0f, 7.0f, 1.5f);
        }
    }
}

void Fretboard::paintCapo(juce::Graphics& g) const
{
    const int capo = processor.guitarSetup().capo;
    if (capo <= 0)
        return;
    const float xc = fretX(capo);
    g.setColour(juce::Colours::black.withAlpha(0.42f));
    // The shade starts at 146 and is xc - 150 wide, so it ends at xc - 4, beneath the bar that
    // spans xc - 9 to xc + 3.
    g.fillRect(juce::Rectangle<float>{nutX, 35.0f, xc - 150.0f, 185.0f});
    g.setGradientFill(
        juce::ColourGradient{juce::Colour{0xFFB2B9B8}, xc - 9.0f, 40.0f, juce::Colour{0xFF323D40}, xc + 3.0f, 40.0f, false});
    g.fillRoundedRectangle(xc - 9.0f, 34.0f, 12.0f, 188.0f, 4.0f);
    g.setColour(light);
    g.setFont(font(12.0f, true));
    g.drawText("CAPO " + juce::String(capo), juce::Rectangle<int>{(int)xc - 35, 4, 80, 21},
               juce::Justification::centred, false);
}

void Fretboard::paintHover(juce::Graphics& g) const
{
    if (hover.string < 0 || hover.fret < 0)
        return;
    const auto p = notePoint(hover.string, hover.fret);
    g.setColour(light.withAlpha(0.65f));
    g.drawRoundedRectangle(p.x - 15.0f, p.y - 12.0f, 30.0f, 24.0f, 7.0f, 1.0f);
    g.setColour(light);
    g.setFont(font(13.0f, false));
    g.drawText(ChordLibrary::noteName(hover.fret + processor.guitarSetup().tuning[(size_t)hover.string]),
               juce::Rectangle<int>{7, 230, 105, 19}, juce::Justification::centred, false);
}

void Fretboard::paintStrumZone(juce::Graphics& g) const
{
    // With the last wire at width - 111 the zone spans width - 83 to width - 26. The limit in
    // mouseDown is tied to this offset of 28.
    const float xs = fretX(fretCount()) + 28.0f;
    const juce::Rectangle<float> zone{xs, 37.0f, 57.0f, 181.0f};
    g.setColour(juce::Colour{0xFF111719}.withAlpha(0.5f));
    g.fillRoundedRectangle(zone, 7.0f);
    g.setColour(amber.withAlpha(0.4f));
    g.drawRoundedRectangle(zone, 7.0f, 1.0f);
    g.setColour(light);
    g.setFont(font(12.0f, true));
    g.drawText("STRUM", juce::Rectangle<int>{(int)xs - 2, 6, 62, 20}, juce::Justification::centred, false);
}
} // namespace acoustic

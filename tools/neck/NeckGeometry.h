#pragma once

// Where the parts of the neck lie in the picture.
//
// The fretboard component (1272 x 250) draws the whole picture scaled into its rectangle
// (112, -89, W - 92, 440) with W = 1272, so one unit of the component is 2172 / 1180 picture
// pixels across and 724 / 440 down:
//
//     picture x = (fretboard x - 112) * 2172 / 1180
//     picture y = (fretboard y + 89) * 724 / 440
//
// The component puts the nut at x = 146, the last fret wire at W - 111 = 1161 for both the
// 19-fret and the 20-fret guitar, the fret wires from y = 37 to 218 and the strings from
// y = 54 (high E) to 199 (low E). The picture's board, binding, nut and body end are placed
// from those numbers through the mapping above, so they land under the wires and strings.
namespace neck
{
constexpr int width = 2172;
constexpr int height = 724;

constexpr double scaleX = 2172.0 / 1180.0;
constexpr double scaleY = 724.0 / 440.0;

constexpr double pictureX(double fretboardX) { return (fretboardX - 112.0) * scaleX; }
constexpr double pictureY(double fretboardY) { return (fretboardY + 89.0) * scaleY; }

// The nut's body-side face is where the strings start (x = 146); the bone is about 5.5 mm
// thick, 13 units at this neck's 2.34 units per millimetre along the strings.
constexpr double nutRight = pictureX(146.0);
constexpr double nutLeft = pictureX(133.0);

// The binding runs just outside the fret wires' ends (y = 37 and 218), which sit on it as on a
// bound board; the rosewood lies between the bindings.
constexpr double bindingTop = pictureY(35.6);
constexpr double boardTop = pictureY(38.4);
constexpr double boardBottom = pictureY(216.6);
constexpr double bindingBottom = pictureY(219.4);
constexpr double boardCentreY = (boardTop + boardBottom) / 2.0;

// The board ends 11 units (about 5 mm) beyond the last fret wire (x = 1161), the same for
// both guitars; the strum zone (x from 1189) lies over the sound hole beyond it.
constexpr double lastFret = pictureX(1161.0);
constexpr double boardEnd = pictureX(1172.0);

// The top's edge meets the neck near the fifteenth fret (x of about 1005 on the 20-fret neck,
// 1029 on the 19-fret one).
constexpr double bodyEdge = pictureX(1014.0);

// The sound hole is a circle once drawn, so its picture radii stand in the ratio of the two
// scales; its edge starts just under the board's end.
constexpr double holeRadiusY = 232.0;
constexpr double holeRadiusX = holeRadiusY * scaleX / scaleY;
constexpr double holeCentreX = boardEnd - 8.0 + holeRadiusX;
} // namespace neck

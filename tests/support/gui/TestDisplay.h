#pragma once

// Tests that open windows run on the display in $DISPLAY or, when that is empty, on the Xvfb
// the ctest fixture gui_display started (scripts/gui-display.sh), whose state file ctest names in
// $KELMO_GUI_DISPLAY_FILE. JUCE opens its X connection once, so this runs before it starts.
void adoptTestDisplay();

/*
 * Fills an unset or empty DISPLAY with the state file's first word.
 */
#include "support/gui/TestDisplay.h"

#include <cstdlib>
#include <fstream>
#include <string>

void adoptTestDisplay()
{
    const char* current = std::getenv("DISPLAY");
    const char* stateFile = std::getenv("KELMO_GUI_DISPLAY_FILE");
    if ((current != nullptr && *current != '\0') || stateFile == nullptr)
        return;
    // If the file is missing or blank, the read fails and DISPLAY stays unchanged.
    std::ifstream state(stateFile);
    std::string display;
    if (state >> display)
        setenv("DISPLAY", display.c_str(), 1);
}

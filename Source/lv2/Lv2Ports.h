#pragma once

#include <cstdint>

namespace acoustic::lv2
{
// The LV2 plug-in's ports, by index. Hosts keep port values and connections in their sessions, so
// the first seven stay where the earlier LV2 build had them; one control port per parameter
// follows, in the parameter order, which only ever grows at its end.
enum Port : std::uint32_t
{
    audioOutLeft = 0,
    audioOutRight = 1,
    events = 2,        // atom sequence in: MIDI and the host's time position
    notifications = 3, // atom sequence out: state changes the host should save
    latency = 4,
    freeWheeling = 5,
    enabled = 6,
    firstParameter = 7
};

inline constexpr std::uint32_t parameterPort(int parameterIndex) noexcept
{
    return firstParameter + std::uint32_t(parameterIndex);
}

// Where the plug-in keeps its whole state in a host's session (the instrument's own document as
// base64 text), and the earlier build's program property, which older presets may still carry.
inline constexpr const char* stateKeySuffix = ":StateString";
inline constexpr const char* programKeySuffix = ":Program";
inline constexpr const char* uiSuffix = ":UI";
} // namespace acoustic::lv2

# The one library that holds the instrument's own code and the JUCE modules, compiled once.
# Tests, tools and benchmarks link it; nothing else compiles the modules again.

set(KELMO_JUCE_MODULES
    juce::juce_core
    juce::juce_events
    juce::juce_data_structures
    juce::juce_graphics
    juce::juce_gui_basics
    juce::juce_gui_extra
    juce::juce_audio_basics
    juce::juce_audio_formats
    juce::juce_audio_devices
    juce::juce_audio_processors
    juce::juce_audio_utils
    juce::juce_dsp)

# Embedded data. Each file joins its resource group once it exists in the tree.
set(kelmo_chord_data)
foreach(name chords.json tuning.json)
    if(EXISTS "${CMAKE_CURRENT_SOURCE_DIR}/Resources/${name}")
        list(APPEND kelmo_chord_data "${CMAKE_CURRENT_SOURCE_DIR}/Resources/${name}")
    endif()
endforeach()
if(kelmo_chord_data)
    juce_add_binary_data(kelmo_chord_data NAMESPACE ChordData HEADER_NAME ChordData.h
        SOURCES ${kelmo_chord_data})
    # JUCE's generator step depends only on its list of file names, so a regenerated
    # tuning.json or chords.json would stay stale in the build: make it depend on the contents.
    add_custom_command(OUTPUT
        "${CMAKE_CURRENT_BINARY_DIR}/juce_binarydata_kelmo_chord_data/JuceLibraryCode/BinaryData1.cpp"
        APPEND DEPENDS ${kelmo_chord_data})
endif()

# The fretboard draws the neck picture; without it the editor cannot be built.
if(NOT EXISTS "${CMAKE_CURRENT_SOURCE_DIR}/Resources/neck_studio.png")
    message(FATAL_ERROR "Resources/neck_studio.png (the fretboard's neck picture) is missing")
endif()
juce_add_binary_data(kelmo_guitar_art NAMESPACE GuitarArt HEADER_NAME GuitarArt.h
    SOURCES "${CMAKE_CURRENT_SOURCE_DIR}/Resources/neck_studio.png")
# As for the chord data: a repainted picture must reach the build.
add_custom_command(OUTPUT
    "${CMAKE_CURRENT_BINARY_DIR}/juce_binarydata_kelmo_guitar_art/JuceLibraryCode/BinaryData1.cpp"
    APPEND DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/Resources/neck_studio.png")

# The editor's text face where the system lacks its first choice: Open Sans (Apache-2.0, see
# NOTICE) from Debian's fonts-open-sans, embedded so that the window looks the same on every
# machine instead of taking whatever sans face fontconfig offers.
set(kelmo_editor_fonts)
foreach(face Regular Bold)
    find_file(KELMO_OPEN_SANS_${face} OpenSans-${face}.ttf
        PATHS /usr/share/fonts/truetype/open-sans NO_DEFAULT_PATH)
    if(NOT KELMO_OPEN_SANS_${face})
        message(FATAL_ERROR "OpenSans-${face}.ttf not found in /usr/share/fonts/truetype/open-sans: "
            "install the Debian package fonts-open-sans (scripts/deps.sh), or set "
            "KELMO_OPEN_SANS_${face} to the file")
    endif()
    list(APPEND kelmo_editor_fonts "${KELMO_OPEN_SANS_${face}}")
endforeach()
juce_add_binary_data(kelmo_editor_fonts NAMESPACE EditorFonts HEADER_NAME EditorFonts.h
    SOURCES ${kelmo_editor_fonts})

# One folder per subsystem under Source/, which is also the one include root: code includes
# "engine/GuitarEngine.h", never a bare name.
file(GLOB_RECURSE kelmo_core_sources CONFIGURE_DEPENDS
    "${CMAKE_CURRENT_SOURCE_DIR}/Source/*.cpp"
    "${CMAKE_CURRENT_SOURCE_DIR}/Source/*.h")

# The plug-in's shared code. The format targets (kelmo_core_VST3, kelmo_core_Standalone) add only
# JUCE's thin wrappers on top of it; the LV2 plug-in is the project's own wrapper
# (cmake/Lv2Bundle.cmake). The codes and the LV2 URI are stored by hosts in their projects: once
# released they never change.
set(KELMO_LV2_URI "https://kelmo-audio.example/plugins/acoustic")
include(cmake/Vst3StateGuard.cmake)
kelmo_guard_vst3_state()
juce_add_plugin(kelmo_core
    PRODUCT_NAME "Kelmo Acoustic"
    PLUGIN_NAME "Kelmo Acoustic"
    COMPANY_NAME "Kelmo Audio"
    COMPANY_WEBSITE "https://kelmo-audio.example"
    COMPANY_EMAIL "support@kelmo-audio.example"
    DESCRIPTION "Sample-based acoustic guitar, nylon and steel"
    BUNDLE_ID "com.kelmo-audio.acoustic"
    VERSION 5.2.0
    PLUGIN_MANUFACTURER_CODE Kelm
    PLUGIN_CODE Kacu
    IS_SYNTH TRUE
    NEEDS_MIDI_INPUT TRUE
    NEEDS_MIDI_OUTPUT FALSE
    IS_MIDI_EFFECT FALSE
    EDITOR_WANTS_KEYBOARD_FOCUS TRUE
    VST3_CATEGORIES Instrument Sampler
    FORMATS VST3 Standalone
    COPY_PLUGIN_AFTER_BUILD FALSE)
# The LV2 wrapper's own files go into the LV2 module only; its description writer is shared code
# (the bundle's tool and the tests use it).
list(FILTER kelmo_core_sources EXCLUDE REGEX "/Source/lv2/Lv2(Instance|Ui)\\.(cpp|h)$")
target_sources(kelmo_core PRIVATE ${kelmo_core_sources})
target_compile_definitions(kelmo_core PUBLIC KELMO_LV2_URI="${KELMO_LV2_URI}")

target_compile_definitions(kelmo_core PUBLIC
    JUCE_USE_FLAC=0
    JUCE_USE_OGGVORBIS=0
    JUCE_USE_MP3AUDIOFORMAT=0
    JUCE_USE_LAME_AUDIO_FORMAT=0
    JUCE_USE_WINDOWS_MEDIA_FORMAT=0
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_LOAD_CURL_SYMBOLS_LAZILY=0
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_REPORT_APP_USAGE=0
    JUCE_STRICT_REFCOUNTEDPOINTER=1
    JUCE_VST3_CAN_REPLACE_VST2=0
    JUCE_MODAL_LOOPS_PERMITTED=1)
# The standalone application plays through a JACK server as well as through ALSA (JUCE loads
# libjack when it runs, so the program starts without it).
target_compile_definitions(kelmo_core PUBLIC JUCE_JACK=1)
# JUCE's JACK code declares libjack's functions itself, which clang's missing-prototype check
# reports once for each; the module is JUCE's, not ours.
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    set_source_files_properties("${JUCE_MODULES_DIR}/juce_audio_devices/juce_audio_devices.cpp"
        PROPERTIES COMPILE_OPTIONS -Wno-missing-prototypes)
endif()

# The voices' render once more for AVX2; the engine picks it at run time where the processor
# has it. No FMA: a fused multiply-add rounds differently, and the render must match the plain
# per-sample arithmetic bit for bit. Only an optimised build without instrumentation inlines all
# the shared functions the copy uses, which must not be compiled for AVX2 where others could bind
# to them (the test wide_render_object checks); other builds render the plain way alone.
set(KELMO_WIDE_RENDER OFF)
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64)$" AND CMAKE_BUILD_TYPE STREQUAL "Release"
   AND KELMO_SANITIZE STREQUAL "" AND NOT KELMO_FUZZ)
    set(KELMO_WIDE_RENDER ON)
    set_source_files_properties("${CMAKE_CURRENT_SOURCE_DIR}/Source/engine/GuitarEngineRenderWide.cpp"
        PROPERTIES COMPILE_OPTIONS "-mavx2;-mno-fma" COMPILE_DEFINITIONS KELMO_HAS_WIDE_RENDER=1)
    set_source_files_properties("${CMAKE_CURRENT_SOURCE_DIR}/Source/engine/GuitarEngineRender.cpp"
        PROPERTIES COMPILE_DEFINITIONS KELMO_HAS_WIDE_RENDER=1)
endif()

target_include_directories(kelmo_core PUBLIC "${CMAKE_CURRENT_SOURCE_DIR}/Source")

# The modules are linked privately so their sources compile here only; their include
# paths and definitions are passed on so every consumer sees the same configuration.
target_link_libraries(kelmo_core
    PRIVATE ${KELMO_JUCE_MODULES}
    PUBLIC juce::juce_recommended_config_flags juce::juce_recommended_warning_flags)
# Debian's JUCE decodes images with the system libpng and libjpeg; JUCE's own plug-in and app
# targets link them, a plain library has to ask for them.
if(TARGET juce::pkgconfig_JUCE_IMG_LINUX_DEPS)
    target_link_libraries(kelmo_core PRIVATE juce::pkgconfig_JUCE_IMG_LINUX_DEPS)
endif()
if(TARGET kelmo_chord_data)
    target_link_libraries(kelmo_core PUBLIC kelmo_chord_data)
endif()
target_link_libraries(kelmo_core PUBLIC kelmo_guitar_art kelmo_editor_fonts)

target_include_directories(kelmo_core INTERFACE
    $<TARGET_PROPERTY:kelmo_core,INCLUDE_DIRECTORIES>)
# The format wrappers get their definitions from JUCE itself (each builds one format only); passing
# the shared code's "every format" flags on to them as well would contradict those.
target_compile_definitions(kelmo_core INTERFACE
    $<$<NOT:$<BOOL:$<TARGET_PROPERTY:JUCE_TARGET_KIND_STRING>>>:$<TARGET_PROPERTY:kelmo_core,COMPILE_DEFINITIONS>>)

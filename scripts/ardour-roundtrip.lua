-- A headless Ardour session round trip of the instrument in one plug-in format, in two runs:
--   ardour7-lua ardour-roundtrip.lua <LV2|VST3> <session folder> save
--   ardour7-lua ardour-roundtrip.lua <LV2|VST3> <session folder> open
--   ardour7-lua ardour-roundtrip.lua <LV2|VST3> <session folder> bounce <export preset id>
-- (scripts/ardour-roundtrip.sh prepares Ardour and runs both for both formats.) "save" creates a
-- session on Ardour's Dummy backend with a MIDI track playing the instrument, prints what Ardour
-- shows for three continuous, three choice and three on/off parameters, sets each to a value
-- other than its default, prints them again and saves the session; "open" opens it in a new
-- Ardour and prints them once more. Each fails when a parameter is missing, shows the wrong kind
-- or does not hold its value. "bounce" opens it and exports its first four seconds twice, as
-- bounce-1.wav and bounce-2.wav in the session's folder (the auto-pick that the saved session
-- switched on plays humanized strings while the transport rolls). (Ardour 7.3 hangs closing a second session in one process, in its
-- own process threads: hence two runs.)

local usage = "usage: ardour-roundtrip.lua <LV2|VST3> <session folder> <save|open|bounce [preset]>"
local format, folder, stage, exportPreset = arg[1], arg[2], arg[3], arg[4]
assert(format == "LV2" or format == "VST3", usage)
assert(folder and (stage == "save" or stage == "open" or (stage == "bounce" and exportPreset)), usage)
local pluginType = format == "LV2" and ARDOUR.PluginType.LV2 or ARDOUR.PluginType.VST3
local name = "roundtrip"

-- Each parameter by the name the instrument gives it; how Ardour must show it and the value to set
-- in each format (LV2 ports carry the parameter's own units, VST3 parameters are normalised 0..1,
-- "Strum duration" on its skewed range); for LV2 choices the label the value must show.
-- Ardour reads a VST3 parameter of one step as a switch and shows more steps as a stepped control.
local checks = {
  {"Reverb mix", {LV2 = "continuous", VST3 = "continuous"}, {LV2 = 55.0, VST3 = 0.55}},
  {"Tone", {LV2 = "continuous", VST3 = "continuous"}, {LV2 = 40.0, VST3 = 0.40}},
  {"Strum duration", {LV2 = "continuous", VST3 = "continuous"}, {LV2 = 120.0, VST3 = (120.0 / 250.0) ^ 0.65}},
  {"MIDI play mode", {LV2 = "choice", VST3 = "toggle"}, {LV2 = 1, VST3 = 1}, "Chord keys"},
  {"Guitar", {LV2 = "choice", VST3 = "toggle"}, {LV2 = 1, VST3 = 1}, "Steel Acoustic"},
  {"Picking rate", {LV2 = "choice", VST3 = "4 steps"}, {LV2 = 2, VST3 = 2 / 3}, "1/16"},
  {"Let notes ring", {LV2 = "toggle", VST3 = "toggle"}, {LV2 = 1, VST3 = 1}},
  {"Smooth chord changes", {LV2 = "toggle", VST3 = "toggle"}, {LV2 = 0, VST3 = 0}},
  {"Arpeggiator", {LV2 = "toggle", VST3 = "toggle"}, {LV2 = 1, VST3 = 1}},
}

local failures = 0
local function fail(text)
  print("FAIL: " .. text)
  failures = failures + 1
end

-- The instrument's plug-in on the session's one track.
local function instrument(session)
  for route in session:get_routes():iter() do
    local proc = route:nth_plugin(0)
    if not proc:isnil() then
      return proc, proc:to_insert():plugin(0)
    end
  end
  return nil
end

-- The control number (Ardour counts every control, outputs too) and the parameter number of each
-- input control, by its shown name.
local function controls(plugin)
  local found = {}
  for p = 0, plugin:parameter_count() - 1 do
    if plugin:parameter_is_control(p) then
      local ok, n = true, 0
      -- The control number whose parameter is p.
      for c = 0, plugin:parameter_count() - 1 do
        local q = plugin:nth_parameter(c, ok)
        if q == p then n = c break end
      end
      if plugin:parameter_is_input(p) then
        found[plugin:parameter_label(p)] = {control = n, parameter = p}
      end
    end
  end
  return found
end

local function describe(proc, plugin, entry)
  local _, pd = plugin:get_parameter_descriptor(entry.parameter, ARDOUR.ParameterDescriptor())
  local d = pd[2]
  local value = ARDOUR.LuaAPI.get_processor_param(proc, entry.control, true)
  local kind = "continuous"
  if d.toggled then kind = "toggle"
  elseif d.enumeration then kind = "choice"
  elseif d.rangesteps > 0 then kind = string.format("%d steps", d.rangesteps) end
  local shown = string.format("%g", value)
  if d.enumeration then
    for text, v in pairs(ARDOUR.LuaAPI.desc_scale_points(d)) do
      if v == value then shown = text end
    end
  end
  return kind, value, shown, d
end

local function report(session, stage, expectSet)
  local proc, plugin = instrument(session)
  if proc == nil then
    fail(stage .. ": no instrument on the track")
    return
  end
  local found = controls(plugin)
  for _, c in ipairs(checks) do
    local label, kind, target, text = c[1], c[2][format], c[3][format], c[4]
    local entry = found[label]
    if entry == nil then
      fail(stage .. ": no parameter \"" .. label .. "\"")
    else
      local shownKind, value, shown, d = describe(proc, plugin, entry)
      print(string.format("%s %-5s %-22s %-10s value %-9s shown %-15s range %g..%g default %g", format, stage,
        label, shownKind, string.format("%.4g", value), shown, d.lower, d.upper, d.normal))
      if shownKind ~= kind then fail(label .. " shows as " .. shownKind .. ", not " .. kind) end
      if expectSet then
        if math.abs(value - target) > 1e-3 then fail(stage .. ": " .. label .. " is " .. value .. ", not " .. target) end
        if text and format == "LV2" and shown ~= text then
          fail(stage .. ": " .. label .. " shows " .. shown .. ", not " .. text)
        end
      end
    end
  end
  return proc, found
end

AudioEngine:set_backend("None (Dummy)", "", "")
assert(AudioEngine:start(false) == 0, "the Dummy backend did not start")

if stage == "save" then
  local session = create_session(folder, name, 48000)
  assert(session, "no session created in " .. folder)
  local tracks = session:new_midi_track(ARDOUR.ChanCount(ARDOUR.DataType("midi"), 1),
    ARDOUR.ChanCount(ARDOUR.DataType("audio"), 2), true, ARDOUR.PluginInfo(), nil, nil, 1, "Guitar",
    ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true, false)
  local track = tracks:front()
  local proc = ARDOUR.LuaAPI.new_plugin(session, "Kelmo Acoustic", pluginType, "")
  assert(not proc:isnil(), "Ardour does not know the " .. format .. " plug-in")
  assert(track:add_processor_by_index(proc, 0, nil, true) == 0, "the plug-in could not be added")

  local _, found = report(session, "new", false)
  for _, c in ipairs(checks) do
    local entry = found[c[1]]
    if entry then ARDOUR.LuaAPI.set_processor_param(proc, entry.control, c[3][format]) end
  end
  -- A few engine cycles, so the plug-in takes the values as it would while playing.
  ARDOUR.LuaAPI.usleep(300000)
  report(session, "set", true)
  session:save_state("", false, false, false, false, false)
elseif stage == "open" then
  local session = load_session(folder, name)
  assert(session, "the saved session did not open")
  ARDOUR.LuaAPI.usleep(300000)
  report(session, "open", true)
else
  local session = load_session(folder, name)
  assert(session, "the saved session did not open")
  for take = 1, 2 do
    local export = session:simple_export()
    export:set_folder(folder)
    export:set_name("bounce-" .. take)
    export:set_range(0, 4 * 48000)
    assert(export:set_preset(exportPreset), "no export preset " .. exportPreset)
    assert(export:check_outputs(), "nothing to export")
    if not export:run_export() then fail("export " .. take .. " did not finish") end
  end
end
close_session()

if failures > 0 then
  print(format .. " " .. stage .. ": " .. failures .. " failure(s)")
  os.exit(1)
end
print(format .. " " .. stage .. ": every parameter as expected")

-- A LuaJIT host of the shared library through its FFI: runs the rows of
-- cases.txt through both interfaces and writes the canonical text of
-- reference.c.  The library is found through LD_LIBRARY_PATH.
--
--     luajit host.lua CASES OUTPUT

-- bindings-doc: begin declarations
local ffi = require("ffi")

ffi.cdef[[
typedef struct gclkgamma_settings {
    int   gclk;
    int   frame_fre;
    int   refresh_fre;
    float gamma;
    int   merge_bit;
    int   delta;
} gclkgamma_settings;

typedef struct gclkgamma_tables {
    int real_gray_level;
    int gray_level_bit;
    int standard[256];
    int optimized[256];
    int cutoff[256];
    int result[256];
} gclkgamma_tables;

void setGCLK(int gclk);
void doubleFre(int multiple);
void setFrameFre(int frameFrequency);
void setRefreshFre(int refreshFrequency);
void setGammaValue(float gamma);
void set_GammaModel(int model);
void set_MergeBit(int mode);
void setGammaDelta(int delta);
void reserve(int code);
int get_ErrorInfo(void);
int getRealGrayLevel(void);
int getGrayLevelBit(void);
void process(void);
bool isGammaCorrectionOverFlag(void);
void getCorrectedDataSet(int *buffer);

void gclkgamma_settings_init(gclkgamma_settings *settings);
int gclkgamma_compute(const gclkgamma_settings *settings, gclkgamma_tables *tables);
const char *gclkgamma_error_text(int code);
]]

local gclkgamma = ffi.load("gclkgamma")  -- libgclkgamma.so, or gclkgamma.dll on Windows
-- bindings-doc: end

-- bindings-doc: begin example
-- The 256 entries for a panel (indexed from 1), or nil and the library's reason.
local function gamma_table(gclk, frame_fre, refresh_fre, gamma, merge_bit, delta)
  local settings = ffi.new("gclkgamma_settings")
  gclkgamma.gclkgamma_settings_init(settings)
  settings.gclk, settings.frame_fre, settings.refresh_fre = gclk, frame_fre, refresh_fre
  settings.gamma, settings.merge_bit, settings.delta = gamma, merge_bit or 0, delta or 0
  local tables = ffi.new("gclkgamma_tables")
  local code = gclkgamma.gclkgamma_compute(settings, tables)
  if code ~= 0 then return nil, ffi.string(gclkgamma.gclkgamma_error_text(code)) end
  local result = {}
  for i = 0, 255 do result[i + 1] = tables.result[i] end
  return result
end
-- bindings-doc: end

local cases_path, output_path = arg[1], arg[2]

-- A Lua number is a double: a signalling NaN passed through it arrives quiet,
-- which the library treats the same way.
local bits = ffi.new("union { uint32_t u; float f; }")
local function float_from_bits(pattern)
  bits.u = pattern
  return bits.f
end

local function gamma_bits(settings)
  return ffi.cast("uint32_t *", ffi.cast("char *", settings) + ffi.offsetof("gclkgamma_settings", "gamma"))
end

local function flag()
  return gclkgamma.isGammaCorrectionOverFlag() and 1 or 0
end

local function table_line(name, values)
  local parts = { name }
  for i = 0, 255 do parts[#parts + 1] = tostring(values[i]) end
  return table.concat(parts, " ")
end

local lines = {}
local function emit(...) lines[#lines + 1] = string.format(...) end

emit("sizes %d %d", ffi.sizeof("gclkgamma_settings"), ffi.sizeof("gclkgamma_tables"))
local s = ffi.new("gclkgamma_settings")
gclkgamma.gclkgamma_settings_init(s)
emit("defaults %d %d %d %08X %d %d", s.gclk, s.frame_fre, s.refresh_fre, gamma_bits(s)[0],
     s.merge_bit, s.delta)
for code = -3, 4 do emit("text %d %s", code, ffi.string(gclkgamma.gclkgamma_error_text(code))) end
local buffer = ffi.new("int[256]")
buffer[0] = -7
gclkgamma.getCorrectedDataSet(buffer)
emit("start %d %d", flag(), buffer[0] ~= -7 and 1 or 0)

local row = 0
for line in io.lines(cases_path) do
  local fields = {}
  for field in line:gsub("#.*", ""):gmatch("%S+") do fields[#fields + 1] = field end
  if #fields > 0 then
    local gclk, doubling, frame, refresh = tonumber(fields[1]), tonumber(fields[2]),
                                           tonumber(fields[3]), tonumber(fields[4])
    local pattern = tonumber(fields[5], 16)
    local model, merge, delta, anyway = tonumber(fields[6]), tonumber(fields[7]),
                                        tonumber(fields[8]), tonumber(fields[9])
    row = row + 1
    emit("case %d", row)

    if doubling ~= 0 then gclkgamma.doubleFre(doubling) else gclkgamma.setGCLK(gclk) end
    gclkgamma.setFrameFre(frame)
    gclkgamma.setRefreshFre(refresh)
    gclkgamma.setGammaValue(float_from_bits(pattern))
    gclkgamma.set_GammaModel(model)
    gclkgamma.set_MergeBit(merge)
    gclkgamma.setGammaDelta(delta)
    gclkgamma.reserve(0)
    local code = gclkgamma.get_ErrorInfo()
    emit("get %d %d %d %d", code, gclkgamma.getRealGrayLevel(), gclkgamma.getGrayLevelBit(), flag())
    if code == 0 or anyway ~= 0 then
      gclkgamma.process()
      local after_process = flag()
      gclkgamma.getCorrectedDataSet(buffer)
      emit("process %d %d", after_process, flag())
      lines[#lines + 1] = table_line("fifteen", buffer)
    end

    local settings = ffi.new("gclkgamma_settings")
    gclkgamma.gclkgamma_settings_init(settings)
    settings.gclk, settings.frame_fre, settings.refresh_fre = gclk, frame, refresh
    gamma_bits(settings)[0] = pattern
    settings.merge_bit, settings.delta = merge, delta
    local tables = ffi.new("gclkgamma_tables")
    code = gclkgamma.gclkgamma_compute(settings, tables)
    emit("compute %d %d %d", code, tables.real_gray_level, tables.gray_level_bit)
    for _, name in ipairs({ "standard", "optimized", "cutoff", "result" }) do
      lines[#lines + 1] = table_line(name, tables[name])
    end
  end
end

for _, gamma in ipairs({ 2.2, 5.0 }) do
  local result, reason = gamma_table(130, 60, 960, gamma)
  if result then
    lines[#lines + 1] = "example " .. table.concat(result, " ")
  else
    emit("refused %s", reason)
  end
end

local output = assert(io.open(output_path, "w"))
output:write(table.concat(lines, "\n"), "\n")
assert(output:close())

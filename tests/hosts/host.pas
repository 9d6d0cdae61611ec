{ A Free Pascal host of the shared library: runs the rows of cases.txt
  through both interfaces and writes the canonical text of reference.c.
  Built in the compiler's default mode and run in its default floating-point
  state (invalid operation, division by zero and overflow unmasked, as in
  Delphi programs); it changes neither, and checks that the library left
  the exception mask as it was.

      fpc -Fl<library folder> host.pas && ./host CASES OUTPUT }
program host;

uses math;

{ bindings-doc: begin declarations }
{$IFDEF FPC}{$PACKRECORDS C}{$ENDIF}

const
  GclkgammaLib = 'gclkgamma'; { libgclkgamma.so on Linux, gclkgamma.dll on Windows }

type
  TGclkgammaSettings = record
    gclk: LongInt;
    frame_fre: LongInt;
    refresh_fre: LongInt;
    gamma: Single;
    merge_bit: LongInt;
    delta: LongInt;
  end;

  TGclkgammaTable = array[0..255] of LongInt;

  TGclkgammaTables = record
    real_gray_level: LongInt;
    gray_level_bit: LongInt;
    standard: TGclkgammaTable;
    optimized: TGclkgammaTable;
    cutoff: TGclkgammaTable;
    result: TGclkgammaTable;
  end;

procedure setGCLK(gclk: LongInt); cdecl; external GclkgammaLib;
procedure doubleFre(multiple: LongInt); cdecl; external GclkgammaLib;
procedure setFrameFre(frameFrequency: LongInt); cdecl; external GclkgammaLib;
procedure setRefreshFre(refreshFrequency: LongInt); cdecl; external GclkgammaLib;
procedure setGammaValue(gamma: Single); cdecl; external GclkgammaLib;
procedure set_GammaModel(model: LongInt); cdecl; external GclkgammaLib;
procedure set_MergeBit(mode: LongInt); cdecl; external GclkgammaLib;
procedure setGammaDelta(delta: LongInt); cdecl; external GclkgammaLib;
procedure reserve(code: LongInt); cdecl; external GclkgammaLib;
function get_ErrorInfo: LongInt; cdecl; external GclkgammaLib;
function getRealGrayLevel: LongInt; cdecl; external GclkgammaLib;
function getGrayLevelBit: LongInt; cdecl; external GclkgammaLib;
procedure process; cdecl; external GclkgammaLib;
function isGammaCorrectionOverFlag: Boolean; cdecl; external GclkgammaLib;
procedure getCorrectedDataSet(var buffer: TGclkgammaTable); cdecl; external GclkgammaLib;

{ var, not const: a const record may be passed by value. }
procedure gclkgamma_settings_init(var settings: TGclkgammaSettings); cdecl; external GclkgammaLib;
function gclkgamma_compute(var settings: TGclkgammaSettings;
                           var tables: TGclkgammaTables): LongInt; cdecl; external GclkgammaLib;
function gclkgamma_error_text(code: LongInt): PAnsiChar; cdecl; external GclkgammaLib;
{ bindings-doc: end }

{ bindings-doc: begin example }
{ The 256 entries for a panel into table; False, with the library's reason,
  if refused. }
function GammaTable(gclk, frameFre, refreshFre: LongInt; gamma: Single; mergeBit, delta: LongInt;
                    var table: TGclkgammaTable; var reason: PAnsiChar): Boolean;
var
  settings: TGclkgammaSettings;
  tables: TGclkgammaTables;
  code: LongInt;
begin
  gclkgamma_settings_init(settings);
  settings.gclk := gclk;
  settings.frame_fre := frameFre;
  settings.refresh_fre := refreshFre;
  settings.gamma := gamma;
  settings.merge_bit := mergeBit;
  settings.delta := delta;
  code := gclkgamma_compute(settings, tables);
  reason := gclkgamma_error_text(code);
  if code = 0 then table := tables.result;
  GammaTable := code = 0;
end;
{ bindings-doc: end }

type
  TCase = record
    gclk, doubling, frame, refresh: LongInt;
    gammaBits: LongWord;
    model, merge, delta, anyway: LongInt;
  end;

  { The gamma as its bit pattern: no floating-point instruction touches it
    on the way, so a signalling NaN arrives as it is. }
  TGammaBits = record
    case Boolean of
      False: (bits: LongWord);
      True: (value: Single);
  end;

var
  canonical: Text;

function FloatFromBits(bits: LongWord): Single;
var
  pattern: TGammaBits;
begin
  pattern.bits := bits;
  FloatFromBits := pattern.value;
end;

function BitsFromFloat(value: Single): LongWord;
var
  pattern: TGammaBits;
begin
  pattern.value := value;
  BitsFromFloat := pattern.bits;
end;

function Flag: LongInt;
begin
  if isGammaCorrectionOverFlag then Flag := 1 else Flag := 0;
end;

procedure WriteTable(const name: ShortString; const table: TGclkgammaTable);
var
  i: LongInt;
begin
  Write(canonical, name);
  for i := 0 to 255 do Write(canonical, ' ', table[i]);
  Writeln(canonical);
end;

procedure Fail(const message: ShortString);
begin
  Writeln(StdErr, message);
  Halt(2);
end;

{ One row: nine numbers, the gamma in hexadecimal; '#' starts a comment. }
function ParseRow(line: ShortString; var c: TCase): Boolean;
var
  fields: array[1..9] of ShortString;
  count, i, error: LongInt;
  value: Int64;
begin
  i := Pos('#', line);
  if i > 0 then line := Copy(line, 1, i - 1);
  count := 0;
  i := 1;
  while i <= Length(line) do
  begin
    while (i <= Length(line)) and (line[i] in [' ', #9, #13]) do Inc(i);
    if i > Length(line) then Break;
    Inc(count);
    if count > 9 then Fail('bad row: ' + line);
    fields[count] := '';
    while (i <= Length(line)) and not (line[i] in [' ', #9, #13]) do
    begin
      fields[count] := fields[count] + line[i];
      Inc(i);
    end;
  end;
  if count = 0 then
  begin
    ParseRow := False;
    Exit;
  end;
  if count <> 9 then Fail('bad row: ' + line);
  fields[5] := '$' + fields[5];
  for i := 1 to 9 do
  begin
    Val(fields[i], value, error);
    if error <> 0 then Fail('bad field: ' + fields[i]);
    case i of
      1: c.gclk := value;
      2: c.doubling := value;
      3: c.frame := value;
      4: c.refresh := value;
      5: c.gammaBits := value;
      6: c.model := value;
      7: c.merge := value;
      8: c.delta := value;
      9: c.anyway := value;
    end;
  end;
  ParseRow := True;
end;

procedure RunFifteen(const c: TCase);
var
  table: TGclkgammaTable;
  code, afterProcess: LongInt;
begin
  if c.doubling <> 0 then doubleFre(c.doubling) else setGCLK(c.gclk);
  setFrameFre(c.frame);
  setRefreshFre(c.refresh);
  setGammaValue(FloatFromBits(c.gammaBits));
  set_GammaModel(c.model);
  set_MergeBit(c.merge);
  setGammaDelta(c.delta);
  reserve(0);
  code := get_ErrorInfo;
  Writeln(canonical, 'get ', code, ' ', getRealGrayLevel, ' ', getGrayLevelBit, ' ', Flag);
  if (code = 0) or (c.anyway <> 0) then
  begin
    process;
    afterProcess := Flag;
    getCorrectedDataSet(table);
    Writeln(canonical, 'process ', afterProcess, ' ', Flag);
    WriteTable('fifteen', table);
  end;
end;

procedure RunCompute(const c: TCase);
var
  settings: TGclkgammaSettings;
  tables: TGclkgammaTables;
  code: LongInt;
begin
  gclkgamma_settings_init(settings);
  settings.gclk := c.gclk;
  settings.frame_fre := c.frame;
  settings.refresh_fre := c.refresh;
  settings.gamma := FloatFromBits(c.gammaBits);
  settings.merge_bit := c.merge;
  settings.delta := c.delta;
  code := gclkgamma_compute(settings, tables);
  Writeln(canonical, 'compute ', code, ' ', tables.real_gray_level, ' ', tables.gray_level_bit);
  WriteTable('standard', tables.standard);
  WriteTable('optimized', tables.optimized);
  WriteTable('cutoff', tables.cutoff);
  WriteTable('result', tables.result);
end;

var
  cases: Text;
  line: ShortString;
  c: TCase;
  defaults: TGclkgammaSettings;
  table: TGclkgammaTable;
  code, row: LongInt;
  reason: PAnsiChar;
begin
  if ParamCount <> 2 then Fail('usage: host CASES OUTPUT');
  if GetExceptionMask * [exInvalidOp, exZeroDivide, exOverflow] <> [] then
    Fail('the floating-point exceptions are not unmasked as in a default Free Pascal program');
  Assign(cases, ParamStr(1));
  Reset(cases);
  Assign(canonical, ParamStr(2));
  Rewrite(canonical);

  Writeln(canonical, 'sizes ', SizeOf(TGclkgammaSettings), ' ', SizeOf(TGclkgammaTables));
  gclkgamma_settings_init(defaults);
  Writeln(canonical, 'defaults ', defaults.gclk, ' ', defaults.frame_fre, ' ', defaults.refresh_fre, ' ',
          HexStr(BitsFromFloat(defaults.gamma), 8), ' ', defaults.merge_bit, ' ', defaults.delta);
  for code := -3 to 4 do Writeln(canonical, 'text ', code, ' ', gclkgamma_error_text(code));
  table[0] := -7;
  getCorrectedDataSet(table);
  Write(canonical, 'start ', Flag, ' ');
  if table[0] <> -7 then Writeln(canonical, 1) else Writeln(canonical, 0);

  row := 0;
  while not Eof(cases) do
  begin
    Readln(cases, line);
    if not ParseRow(line, c) then Continue;
    Inc(row);
    Writeln(canonical, 'case ', row);
    RunFifteen(c);
    RunCompute(c);
  end;
  Close(cases);

  if GammaTable(130, 60, 960, 2.2, 0, 0, table, reason) then WriteTable('example', table)
  else Writeln(canonical, 'refused ', reason);
  if GammaTable(130, 60, 960, 5.0, 0, 0, table, reason) then WriteTable('example', table)
  else Writeln(canonical, 'refused ', reason);
  Close(canonical);
  if GetExceptionMask * [exInvalidOp, exZeroDivide, exOverflow] <> [] then
    Fail('the library left floating-point exceptions masked');
end.

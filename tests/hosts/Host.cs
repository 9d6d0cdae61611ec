// A C# host of the shared library through P/Invoke (Mono): runs the rows of
// cases.txt through both interfaces and writes the canonical text of
// reference.c.  The library is found through LD_LIBRARY_PATH.
//
//     mcs -out:Host.exe Host.cs && mono Host.exe CASES OUTPUT
using System;
using System.Collections.Generic;
using System.Globalization;
using System.IO;
using System.Linq;

// bindings-doc: begin declarations
using System.Runtime.InteropServices;

[StructLayout(LayoutKind.Sequential)]
public struct GclkgammaSettings
{
    public int gclk;
    public int frame_fre;
    public int refresh_fre;
    public float gamma;
    public int merge_bit;
    public int delta;
}

[StructLayout(LayoutKind.Sequential)]
public struct GclkgammaTables
{
    public int real_gray_level;
    public int gray_level_bit;
    [MarshalAs(UnmanagedType.ByValArray, SizeConst = 256)] public int[] standard;
    [MarshalAs(UnmanagedType.ByValArray, SizeConst = 256)] public int[] optimized;
    [MarshalAs(UnmanagedType.ByValArray, SizeConst = 256)] public int[] cutoff;
    [MarshalAs(UnmanagedType.ByValArray, SizeConst = 256)] public int[] result;
}

public static class Gclkgamma
{
    // libgclkgamma.so on Linux, gclkgamma.dll on Windows.
    const string Lib = "gclkgamma";
    const CallingConvention Cdecl = CallingConvention.Cdecl;

    [DllImport(Lib, CallingConvention = Cdecl)] public static extern void setGCLK(int gclk);
    [DllImport(Lib, CallingConvention = Cdecl)] public static extern void doubleFre(int multiple);
    [DllImport(Lib, CallingConvention = Cdecl)] public static extern void setFrameFre(int frameFrequency);
    [DllImport(Lib, CallingConvention = Cdecl)] public static extern void setRefreshFre(int refreshFrequency);
    [DllImport(Lib, CallingConvention = Cdecl)] public static extern void setGammaValue(float gamma);
    [DllImport(Lib, CallingConvention = Cdecl)] public static extern void set_GammaModel(int model);
    [DllImport(Lib, CallingConvention = Cdecl)] public static extern void set_MergeBit(int mode);
    [DllImport(Lib, CallingConvention = Cdecl)] public static extern void setGammaDelta(int delta);
    [DllImport(Lib, CallingConvention = Cdecl)] public static extern void reserve(int code);
    [DllImport(Lib, CallingConvention = Cdecl)] public static extern int get_ErrorInfo();
    [DllImport(Lib, CallingConvention = Cdecl)] public static extern int getRealGrayLevel();
    [DllImport(Lib, CallingConvention = Cdecl)] public static extern int getGrayLevelBit();
    [DllImport(Lib, CallingConvention = Cdecl)] public static extern void process();
    [DllImport(Lib, CallingConvention = Cdecl)]
    [return: MarshalAs(UnmanagedType.I1)]
    public static extern bool isGammaCorrectionOverFlag();
    // The buffer must hold at least 256 ints.
    [DllImport(Lib, CallingConvention = Cdecl)] public static extern void getCorrectedDataSet([Out] int[] buffer);

    [DllImport(Lib, CallingConvention = Cdecl)]
    public static extern void gclkgamma_settings_init(out GclkgammaSettings settings);
    [DllImport(Lib, CallingConvention = Cdecl)]
    public static extern int gclkgamma_compute(ref GclkgammaSettings settings, out GclkgammaTables tables);
    // The text is static: returned as a pointer, so that the marshaller does
    // not free it.
    [DllImport(Lib, CallingConvention = Cdecl, EntryPoint = "gclkgamma_error_text")]
    static extern IntPtr gclkgamma_error_text_pointer(int code);
    public static string gclkgamma_error_text(int code)
    {
        return Marshal.PtrToStringAnsi(gclkgamma_error_text_pointer(code));
    }
}
// bindings-doc: end

// bindings-doc: begin example
public static class GammaTable
{
    // The 256 entries for a panel; an ArgumentException with the library's
    // reason if refused.
    public static int[] Compute(int gclk, int frameFre, int refreshFre, float gamma,
                                int mergeBit = 0, int delta = 0)
    {
        GclkgammaSettings settings;
        Gclkgamma.gclkgamma_settings_init(out settings);
        settings.gclk = gclk;
        settings.frame_fre = frameFre;
        settings.refresh_fre = refreshFre;
        settings.gamma = gamma;
        settings.merge_bit = mergeBit;
        settings.delta = delta;
        GclkgammaTables tables;
        int code = Gclkgamma.gclkgamma_compute(ref settings, out tables);
        if (code != 0)
            throw new ArgumentException(Gclkgamma.gclkgamma_error_text(code));
        return tables.result;
    }
}
// bindings-doc: end

public static class Host
{
    // Through the bytes, so that a signalling NaN keeps its bits.
    static float FloatFromBits(uint bits)
    {
        return BitConverter.ToSingle(BitConverter.GetBytes(bits), 0);
    }

    static uint BitsFromFloat(float value)
    {
        return BitConverter.ToUInt32(BitConverter.GetBytes(value), 0);
    }

    static int Flag()
    {
        return Gclkgamma.isGammaCorrectionOverFlag() ? 1 : 0;
    }

    static string TableLine(string name, int[] values)
    {
        return name + string.Concat(values.Select(v => " " + v.ToString(CultureInfo.InvariantCulture)));
    }

    public static int Main(string[] args)
    {
        // Numbers as in C, whatever the machine's language.
        System.Threading.Thread.CurrentThread.CurrentCulture = CultureInfo.InvariantCulture;
        var lines = new List<string>();
        lines.Add(string.Format("sizes {0} {1}", Marshal.SizeOf(typeof(GclkgammaSettings)),
                                Marshal.SizeOf(typeof(GclkgammaTables))));
        GclkgammaSettings defaults;
        Gclkgamma.gclkgamma_settings_init(out defaults);
        lines.Add(string.Format("defaults {0} {1} {2} {3:X8} {4} {5}", defaults.gclk, defaults.frame_fre,
                                defaults.refresh_fre, BitsFromFloat(defaults.gamma), defaults.merge_bit,
                                defaults.delta));
        for (int code = -3; code <= 4; ++code)
            lines.Add(string.Format("text {0} {1}", code, Gclkgamma.gclkgamma_error_text(code)));
        var buffer = new int[256];
        buffer[0] = -7;
        Gclkgamma.getCorrectedDataSet(buffer);
        lines.Add(string.Format("start {0} {1}", Flag(), buffer[0] != -7 ? 1 : 0));

        int row = 0;
        foreach (var line in File.ReadLines(args[0]))
        {
            var hash = line.IndexOf('#');
            var fields = (hash >= 0 ? line.Substring(0, hash) : line)
                             .Split(new[] { ' ', '\t' }, StringSplitOptions.RemoveEmptyEntries);
            if (fields.Length == 0)
                continue;
            Func<int, int> number = i => int.Parse(fields[i], CultureInfo.InvariantCulture);
            int gclk = number(0), doubling = number(1), frame = number(2), refresh = number(3);
            uint gammaBits = uint.Parse(fields[4], NumberStyles.HexNumber, CultureInfo.InvariantCulture);
            int model = number(5), merge = number(6), delta = number(7), anyway = number(8);
            lines.Add(string.Format("case {0}", ++row));

            if (doubling != 0)
                Gclkgamma.doubleFre(doubling);
            else
                Gclkgamma.setGCLK(gclk);
            Gclkgamma.setFrameFre(frame);
            Gclkgamma.setRefreshFre(refresh);
            Gclkgamma.setGammaValue(FloatFromBits(gammaBits));
            Gclkgamma.set_GammaModel(model);
            Gclkgamma.set_MergeBit(merge);
            Gclkgamma.setGammaDelta(delta);
            Gclkgamma.reserve(0);
            int result = Gclkgamma.get_ErrorInfo();
            lines.Add(string.Format("get {0} {1} {2} {3}", result, Gclkgamma.getRealGrayLevel(),
                                    Gclkgamma.getGrayLevelBit(), Flag()));
            if (result == 0 || anyway != 0)
            {
                Gclkgamma.process();
                int afterProcess = Flag();
                Gclkgamma.getCorrectedDataSet(buffer);
                lines.Add(string.Format("process {0} {1}", afterProcess, Flag()));
                lines.Add(TableLine("fifteen", buffer));
            }

            GclkgammaSettings settings;
            Gclkgamma.gclkgamma_settings_init(out settings);
            settings.gclk = gclk;
            settings.frame_fre = frame;
            settings.refresh_fre = refresh;
            settings.gamma = FloatFromBits(gammaBits);
            settings.merge_bit = merge;
            settings.delta = delta;
            GclkgammaTables tables;
            result = Gclkgamma.gclkgamma_compute(ref settings, out tables);
            lines.Add(string.Format("compute {0} {1} {2}", result, tables.real_gray_level, tables.gray_level_bit));
            lines.Add(TableLine("standard", tables.standard));
            lines.Add(TableLine("optimized", tables.optimized));
            lines.Add(TableLine("cutoff", tables.cutoff));
            lines.Add(TableLine("result", tables.result));
        }
        foreach (var gamma in new[] { 2.2f, 5.0f })
        {
            try
            {
                lines.Add(TableLine("example", GammaTable.Compute(130, 60, 960, gamma)));
            }
            catch (ArgumentException refusal)
            {
                lines.Add("refused " + refusal.Message);
            }
        }
        File.WriteAllText(args[1], string.Join("\n", lines) + "\n");
        return 0;
    }
}

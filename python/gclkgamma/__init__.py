"""gclkgamma: gamma-correction tables of grayscale-clock LED display drivers.

    >>> import gclkgamma
    >>> t = gclkgamma.compute(gclk=130, frame_fre=60, refresh_fre=960, gamma=2.2)
    >>> t.real_gray_level, t.gray_level_bit, int(t.result[255])
    (2079, 12, 65488)

compute() gives one set of settings' tables (numpy int32, read-only), which
write the tool's formats (to_csv(), to_json(), to_c_header(), to_values(),
write(path)); sweep() the figures of a grid of settings (a DataFrame with
pandas, else a Sweep of numpy columns; a list of dicts with as_frame=False),
plot() draws result tables with matplotlib; advise() ranks the timings
within a driver's clock limit by their dark end.  Settings the library
rejects raise SettingsError unless force=True.

The module prints nothing and keeps no state: any number of threads may call
it at once, and the GIL is released while the tables are computed.
"""

from ._advise import advise, advise_text
from ._checks import MAX_THREADS
from ._formats import FORMATS, sweep_text, write_sweep
from ._gclkgamma import TABLE_SIZE, __version__
from ._plot import plot
from ._sweep import MAX_ROWS, Sweep, sweep, sweep_rows
from ._tables import FIGURE_NAMES, SettingsError, Tables, compute, error_text

__all__ = ["advise", "advise_text", "compute", "sweep", "sweep_rows", "plot", "Tables", "Sweep", "SettingsError",
           "error_text", "sweep_text", "write_sweep", "FIGURE_NAMES", "FORMATS", "TABLE_SIZE",
           "MAX_ROWS", "MAX_THREADS", "__version__"]

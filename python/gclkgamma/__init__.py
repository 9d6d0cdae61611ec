"""gclkgamma: gamma-correction tables of grayscale-clock LED display drivers.

    >>> import gclkgamma
    >>> t = gclkgamma.compute(gclk=130, frame_fre=60, refresh_fre=960, gamma=2.2)
    >>> t.real_gray_level, t.gray_level_bit, int(t.result[255])
    (2079, 12, 65488)

compute() gives one set of settings' tables (numpy int32, read-only), sweep()
the figures of a grid of settings (a DataFrame with pandas, else a list of
dicts), plot() draws result tables with matplotlib.  Settings the library
rejects raise SettingsError unless force=True.

The module prints nothing and keeps no state: any number of threads may call
it at once, and the GIL is released while the tables are computed.
"""

from ._gclkgamma import TABLE_SIZE, __version__
from ._plot import plot
from ._sweep import sweep
from ._tables import FIGURE_NAMES, SettingsError, Tables, compute, error_text

__all__ = ["compute", "sweep", "plot", "Tables", "SettingsError", "error_text", "FIGURE_NAMES",
           "TABLE_SIZE", "__version__"]

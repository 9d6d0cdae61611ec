"""Rejected settings, force=True, and arguments the library cannot take."""

import math

import numpy as np
import pytest

import gclkgamma
from conftest import case_id

BASE = dict(gclk=130, frame_fre=60, refresh_fre=960, gamma=2.2)

# Settings the library rejects: the change to BASE, the code, the channel
# named for a three-channel gamma, and what the message must say beyond the
# library's sentence (the parameter, its value, the accepted range).
REJECTIONS = [
    (dict(gamma=5.0), 1, None, ["gamma 5.0", "strictly between 1 and 5"]),
    (dict(gamma=1.0), 1, None, ["gamma 1.0", "strictly between 1 and 5"]),
    (dict(gamma=-2.0), 1, None, ["gamma -2.0"]),
    (dict(gamma=math.nan), 1, None, ["gamma nan is not a number"]),
    (dict(gamma=-math.nan), 1, None, ["gamma nan is not a number"]),
    (dict(gamma=math.inf), 1, None, ["gamma inf"]),
    # Just below 5: the single-precision value the library sees is 5.
    (dict(gamma=4.99999999), 1, None, ["gamma 4.99999999", "(5 in single precision)"]),
    (dict(gamma=(2.2, 7.0, 2.4)), 1, "green", ["green gamma 7.0"]),
    (dict(gamma=(2.2, 2.4, math.nan)), 1, "blue", ["blue gamma nan"]),
    (dict(gclk=1, frame_fre=160), 2, None, ["real gray level 5", "refresh_fre 960 * gclk 1",
                                            "/ frame_fre 160 - 1 = 5", "10..65536"]),
    (dict(gclk=1024, frame_fre=10, refresh_fre=3840), 2, None, ["real gray level 393215"]),
    (dict(frame_fre=0), 2, None, ["frame_fre 0 is not positive", "refresh_fre * gclk / frame_fre - 1 stays",
                                 "10..65536"]),
    (dict(gclk=100000, frame_fre=1, refresh_fre=100000), 2, None,
     ["= 10000000000, which wraps to 1410065408 in 32 bits"]),
    # The tool's sentence, in the module's argument names.
    (dict(gclk=-130), 2, None, ["gclk -130 is not positive: it must be at least 1 (the real gray level "
                                "refresh_fre * gclk / frame_fre - 1 is -2081, but it must be 10..65536)"]),
    (dict(double_fre=1, gclk=None, frame_fre=10), 2, None, ["gclk 1024"]),
]


@pytest.mark.parametrize("change,code,channel,parts", REJECTIONS,
                         ids=[case_id(c) for c, *_ in REJECTIONS])
def test_rejected_settings_raise_settings_error(change, code, channel, parts):
    settings = {**BASE, **change}
    settings = {k: v for k, v in settings.items() if v is not None}
    with pytest.raises(gclkgamma.SettingsError) as caught:
        gclkgamma.compute(**settings)
    error = caught.value
    assert isinstance(error, ValueError)
    assert (error.code, error.channel) == (code, channel)
    assert error.sentence == gclkgamma.error_text(code)
    message = str(error)
    assert f"code {code}: {error.sentence}" in message
    assert "force=True" in message
    for part in parts:
        assert part in message
    assert error.settings["frame_fre"] == settings["frame_fre"]

    forced = gclkgamma.compute(**settings, force=True)
    assert not forced.accepted
    assert (forced.real_gray_level, forced.gray_level_bit) == (error.real_gray_level,
                                                               error.gray_level_bit)
    codes = forced.code if forced.channels == 1 else forced.code[("red", "green", "blue").index(channel)]
    assert codes == code


def test_the_library_sentences():
    assert gclkgamma.error_text(0) != gclkgamma.error_text(1)
    for code in (1, 2, 3):
        text = gclkgamma.error_text(code)
        assert text and text.endswith(".")
    assert "gamma" in gclkgamma.error_text(1)
    assert "real gray level" in gclkgamma.error_text(2)


def test_force_computes_the_tables_of_rejected_settings():
    # A gamma of 5 is rejected but computes as any other: the same gray level
    # and bit depth as an accepted one, and a full result table.
    t = gclkgamma.compute(**{**BASE, "gamma": 5.0}, force=True)
    assert (t.code, t.accepted, t.real_gray_level, t.gray_level_bit) == (1, False, 2079, 12)
    assert t.result.shape == (256,) and t.entries == 256
    assert t.result[255] == gclkgamma.compute(**{**BASE, "gamma": 4.9}).result[255]
    # force=True changes nothing for accepted settings.
    np.testing.assert_array_equal(gclkgamma.compute(**BASE, force=True).result,
                                  gclkgamma.compute(**BASE).result)


# Arguments the library cannot take: the exception and what its message says.
BAD_ARGUMENTS = [
    (dict(gclk=130.0), TypeError, "gclk must be an int, not float"),
    (dict(gclk="130"), TypeError, "gclk must be an int, not str"),
    (dict(gclk=True), TypeError, "gclk must be an int, not bool"),
    (dict(frame_fre=math.nan), TypeError, "frame_fre must be an int, not float (nan)"),
    (dict(refresh_fre=None), TypeError, "refresh_fre must be an int, not NoneType"),
    (dict(merge_bit=np.float64(1)), TypeError, "merge_bit must be an int"),
    (dict(delta=2**31), ValueError, "delta: 2147483648 is outside the accepted range "
                                    "-2147483648..2147483647"),
    (dict(gclk=-2**31 - 1), ValueError, "gclk: -2147483649 is outside"),
    (dict(gamma="2.2"), TypeError, "gamma must be a real number or a sequence of three, not str"),
    (dict(gamma=None), TypeError, "gamma must be a real number or a sequence of three"),
    (dict(gamma=1j), TypeError, "gamma must be a real number or a sequence of three, not complex"),
    (dict(gamma=[2.2, 2.4]), ValueError, "three exponents (red, green, blue), not 2"),
    (dict(gamma=[2.2, "x", 2.4]), TypeError, "gamma[1] (green) must be a real number, not str"),
    (dict(gamma=np.array([[2.2, 2.4, 2.6]])), ValueError, "not 1"),
    (dict(force=1), TypeError, "force must be a bool, not int"),
    (dict(force="yes"), TypeError, "force must be a bool, not str"),
    (dict(gclk=None), TypeError, "exactly one of gclk and double_fre; neither was given"),
    (dict(double_fre=2), TypeError, "exactly one of gclk and double_fre; both were given"),
    (dict(gclk=None, double_fre=3), ValueError, "double_fre: 3 is not one of 1, 2, 4, 8"),
    (dict(gclk=None, double_fre=2.0), TypeError, "double_fre must be an int, not float"),
]


@pytest.mark.parametrize("change,exception,text", BAD_ARGUMENTS,
                         ids=[f"{case_id(c)}" for c, *_ in BAD_ARGUMENTS])
def test_arguments_of_the_wrong_type_or_range_are_refused(change, exception, text):
    settings = {**BASE, **change}
    with pytest.raises(exception) as caught:
        gclkgamma.compute(**settings)
    assert not isinstance(caught.value, gclkgamma.SettingsError)
    assert text in str(caught.value)


def test_compute_takes_keywords_only_and_needs_the_frequencies():
    with pytest.raises(TypeError):
        gclkgamma.compute(130, 60, 960)  # type: ignore[misc]
    with pytest.raises(TypeError):
        gclkgamma.compute(gclk=130, frame_fre=60)  # type: ignore[call-arg]
    with pytest.raises(TypeError):
        gclkgamma.compute(gclk=130, frame_fre=60, refresh_fre=960, gama=2.2)  # type: ignore[call-arg]


def test_error_text_refuses_what_is_not_an_int():
    with pytest.raises(TypeError):
        gclkgamma.error_text(1.0)  # type: ignore[arg-type]
    with pytest.raises(ValueError):
        gclkgamma.error_text(2**40)

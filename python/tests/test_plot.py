"""plot(): result tables drawn with matplotlib's Agg backend into PNG files."""

import pytest

import gclkgamma

matplotlib = pytest.importorskip("matplotlib")
matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402

PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"


def render(ax, path):
    ax.figure.savefig(path, format="png", dpi=60)
    data = path.read_bytes()
    assert data.startswith(PNG_SIGNATURE) and len(data) > 1000
    plt.close(ax.figure)


def test_one_table_with_its_ideal_curve(tmp_path):
    t = gclkgamma.compute(gclk=130, frame_fre=60, refresh_fre=960, gamma=2.2)
    ax = gclkgamma.plot(t)
    lines = ax.get_lines()
    assert len(lines) == 2
    x, y = lines[0].get_data()
    assert list(x) == list(range(256)) and list(y) == t.result.tolist()
    assert "gamma 2.2" in lines[0].get_label() and "ideal" in lines[1].get_label()
    assert ax.get_yscale() == "linear" and ax.get_xlabel() == "input code"
    render(ax, tmp_path / "one.png")


def test_three_channels_and_several_tables_on_given_axes(tmp_path):
    three = gclkgamma.compute(gclk=130, frame_fre=60, refresh_fre=960, gamma=(2.2, 2.4, 2.6))
    other = gclkgamma.compute(double_fre=2, frame_fre=60, refresh_fre=1920, gamma=2.2)
    _, ax = plt.subplots()
    assert gclkgamma.plot([three, other], ax=ax, log=True) is ax
    labels = [line.get_label() for line in ax.get_lines() if "16-bit limit" not in line.get_label()]
    # Four tables, and one ideal curve per distinct gamma (2.2 is shared).
    assert len(labels) == 4 + 3
    assert labels[0].startswith("red: ") and labels[2].startswith("blue: ")
    assert "double_fre 2" in labels[3]
    assert ax.get_yscale() == "log"
    render(ax, tmp_path / "three.png")


def test_what_cannot_be_drawn_is_refused():
    empty = gclkgamma.compute(gclk=1024, frame_fre=10, refresh_fre=3840, force=True)
    with pytest.raises(ValueError, match="no entries"):
        gclkgamma.plot(empty)
    with pytest.raises(ValueError, match="no tables"):
        gclkgamma.plot([])
    with pytest.raises(TypeError, match=r"tables\[0\] is a dict"):
        gclkgamma.plot([{"result": [0] * 256}])
    t = gclkgamma.compute(gclk=130, frame_fre=60, refresh_fre=960)
    with pytest.raises(TypeError, match="log must be a bool"):
        gclkgamma.plot(t, log="yes")


def test_the_log_axis_starts_at_the_first_value_of_one_count_or_more():
    t = gclkgamma.compute(gclk=130, frame_fre=60, refresh_fre=960, gamma=2.2)
    ax = gclkgamma.plot(t, log=True)
    ideal = ax.get_lines()[1].get_data()[1]
    expected = min(t.result[t.result >= 1].min(), ideal[ideal >= 1].min())
    assert ax.get_ylim()[0] == pytest.approx(expected)
    assert expected > 1  # well above matplotlib's own 1e-3 .. 1 margin
    plt.close(ax.figure)


def test_ideal_curves_take_their_channels_colour():
    three = gclkgamma.compute(gclk=130, frame_fre=60, refresh_fre=960, gamma=(2.2, 2.4, 2.6))
    ax = gclkgamma.plot(three)
    lines = [line for line in ax.get_lines() if "16-bit limit" not in line.get_label()]
    results, ideals = lines[:3], lines[3:]
    colours = [matplotlib.colors.to_hex(line.get_color()) for line in results]
    assert len(set(colours)) == 3
    assert [matplotlib.colors.to_hex(line.get_color()) for line in ideals] == colours
    assert all(line.get_linestyle() == "--" for line in ideals)
    plt.close(ax.figure)


def test_the_16_bit_limits_are_drawn_only_when_a_table_crosses_them():
    inside = gclkgamma.compute(gclk=130, frame_fre=60, refresh_fre=960, gamma=2.2)
    assert inside.out_of_range == 0 and inside.maximum == 65488
    ax = gclkgamma.plot(inside)
    assert not [line for line in ax.get_lines() if "16-bit limit" in line.get_label()]
    plt.close(ax.figure)
    # A negative delta takes the dark end below 0, a positive one the top above 65535.
    below = gclkgamma.compute(gclk=130, frame_fre=60, refresh_fre=960, gamma=2.2, delta=-100)
    above = gclkgamma.compute(gclk=130, frame_fre=60, refresh_fre=960, gamma=2.2, delta=100)
    assert below.minimum < 0 and above.maximum > 65535
    ax = gclkgamma.plot(above)
    assert [line.get_label() for line in ax.get_lines() if "16-bit limit" in line.get_label()] == [
        "65535 (16-bit limit)"]
    plt.close(ax.figure)
    ax = gclkgamma.plot([below, above])
    limits = {line.get_label(): line.get_ydata()[0] for line in ax.get_lines()
              if "16-bit limit" in line.get_label()}
    assert limits == {"65535 (16-bit limit)": 65535, "0 (16-bit limit)": 0}
    plt.close(ax.figure)

"""The public interface: compute()'s keyword signature, and the type stub
installed with the package agreeing with the module it describes."""

import ast
import inspect
from pathlib import Path

import gclkgamma

STUB = Path(gclkgamma.__file__).with_suffix(".pyi")


def stub_tree():
    return ast.parse(STUB.read_text(), filename=str(STUB))


def test_compute_has_the_keyword_only_signature():
    parameters = inspect.signature(gclkgamma.compute).parameters
    assert [(p.name, p.kind, p.default) for p in parameters.values()] == [
        ("gclk", inspect.Parameter.KEYWORD_ONLY, None),
        ("double_fre", inspect.Parameter.KEYWORD_ONLY, None),
        ("frame_fre", inspect.Parameter.KEYWORD_ONLY, inspect.Parameter.empty),
        ("refresh_fre", inspect.Parameter.KEYWORD_ONLY, inspect.Parameter.empty),
        ("gamma", inspect.Parameter.KEYWORD_ONLY, 3.0),
        ("merge_bit", inspect.Parameter.KEYWORD_ONLY, 0),
        ("delta", inspect.Parameter.KEYWORD_ONLY, 0),
        ("force", inspect.Parameter.KEYWORD_ONLY, False),
    ]


def test_plot_signature():
    parameters = inspect.signature(gclkgamma.plot).parameters
    assert [(p.name, p.default) for p in parameters.values()] == [
        ("tables", inspect.Parameter.empty), ("ax", None), ("log", False)]


def test_the_stub_names_what_the_module_exports():
    tree = stub_tree()
    names = set()
    for node in tree.body:
        if isinstance(node, (ast.FunctionDef, ast.ClassDef)):
            names.add(node.name)
        elif isinstance(node, ast.AnnAssign) and isinstance(node.target, ast.Name):
            names.add(node.target.id)
    public = {n for n in names if not n.startswith("_")} | {"__version__"} & names
    assert public == set(gclkgamma.__all__)


def stub_function(name):
    found = [n for n in stub_tree().body if isinstance(n, ast.FunctionDef) and n.name == name]
    assert found, name
    return found[-1]


def test_the_stub_signatures_match_the_functions():
    for name in ("compute", "sweep", "sweep_rows", "sweep_text", "write_sweep", "plot",
                 "error_text"):
        stub = stub_function(name)
        stub_names = [a.arg for a in stub.args.args + stub.args.kwonlyargs]
        assert stub_names == list(inspect.signature(getattr(gclkgamma, name)).parameters), name


def test_the_stub_documents_every_property_of_tables():
    stub_class = next(n for n in stub_tree().body
                      if isinstance(n, ast.ClassDef) and n.name == "Tables")
    def is_property(node):
        return any(isinstance(d, ast.Name) and d.id == "property" for d in node.decorator_list)

    functions = [n for n in stub_class.body if isinstance(n, ast.FunctionDef) and ast.get_docstring(n)]
    documented = {n.name for n in functions if is_property(n)}
    runtime = {name for name, value in vars(gclkgamma.Tables).items()
               if isinstance(value, property)}
    assert documented == runtime
    for name in runtime:
        assert getattr(gclkgamma.Tables, name).__doc__, name
    assert set(gclkgamma.FIGURE_NAMES) <= runtime
    # The methods (to_mem() ... write()) with their arguments.
    methods = {n.name: n for n in functions if not is_property(n)}
    runtime_methods = {name for name, value in vars(gclkgamma.Tables).items()
                       if callable(value) and not name.startswith("_")}
    assert set(methods) == runtime_methods
    for name, stub in methods.items():
        stub_names = [a.arg for a in stub.args.args + stub.args.kwonlyargs]
        assert stub_names == list(inspect.signature(getattr(gclkgamma.Tables, name)).parameters), name
        assert getattr(gclkgamma.Tables, name).__doc__, name

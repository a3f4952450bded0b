"""Models from dicts, files and JSON text, refused with the program's own
messages."""

import json
import pickle

import numpy as np
import pytest

import welltest
from conftest import REPO, SMALL_MODEL


def edited(change):
    model = json.loads(json.dumps(SMALL_MODEL))
    change(model)
    return model


# A bad model as a dict (or raw text), and the path its error names.
BAD_MODELS = [
    ("string for a number", edited(lambda m: m["reservoir"].update(permeability="50")), "reservoir.permeability"),
    ("missing field", edited(lambda m: m["reservoir"].pop("thickness")), "reservoir.thickness"),
    ("misspelt field", edited(lambda m: m["wells"][0].update(skn=1)), "wells[0].skn"),
    ("negative storage", edited(lambda m: m["wells"][0].update(storage=-1)), "wells[0].storage"),
    ("rate as text", edited(lambda m: m["wells"][0]["flowPeriods"][1].update(rate="0")), "wells[0].flowPeriods[1].rate"),
    ("fractional steps", edited(lambda m: m["schedule"].update(stepsPerDecade=8.5)), "schedule.stepsPerDecade"),
    ("unknown gas component", edited(lambda m: m.update(fluid={"type": "gas", "temperature": 80,
                                                             "composition": {"methane": 90, "unobtainium": 10}})),
     "fluid.composition.unobtainium"),
    ("not JSON", '{"reservoir": {', ""),
]


@pytest.mark.parametrize("name,model,path", BAD_MODELS, ids=[c[0] for c in BAD_MODELS])
def test_bad_model_raises_the_programs_message(name, model, path, program, tmp_path):
    text = model if isinstance(model, str) else json.dumps(model)
    (tmp_path / "bad.json").write_text(text)
    failed = program("run", tmp_path / "bad.json", "-o", tmp_path / "out", check=False)
    assert failed.returncode == 1
    for make in (lambda: welltest.Model(tmp_path / "bad.json"),
                 lambda: welltest.Model.from_json(text),
                 *([] if isinstance(model, str) else [lambda: welltest.Model(model)])):
        with pytest.raises(welltest.ModelError) as error:
            make()
        assert error.value.path == path
        assert failed.stderr.strip() == f"welltest: error: {error.value}"
        assert isinstance(error.value, ValueError)


def test_geometry_error_from_the_mesher_names_the_well(program, tmp_path):
    # Only meshing finds it, on the worker thread: the error still comes
    # back as the program's.
    model = edited(lambda m: m["wells"][0].update(location=[500, 0]))
    (tmp_path / "bad.json").write_text(json.dumps(model))
    failed = program("mesh", tmp_path / "bad.json", "-o", tmp_path / "out", check=False)
    for call in (welltest.mesh, welltest.run):
        with pytest.raises(welltest.ModelError) as error:
            call(model)
        assert error.value.path.startswith("wells[0]")
        assert failed.stderr.strip() == f"welltest: error: {error.value}"


@pytest.mark.parametrize("value,path,problem", [
    (float("nan"), "wells[0].location[0]", "must be a finite number (got nan)"),
    (float("inf"), "wells[0].location[0]", "must be a finite number (got inf)"),
    (object(), "wells[0].location[0]", "cannot be given as object (JSON values only)"),
])
def test_values_json_cannot_hold_are_refused_by_path(value, path, problem):
    with pytest.raises(welltest.ModelError) as error:
        welltest.Model(edited(lambda m: m["wells"][0].update(location=[value, 0])))
    assert (error.value.path, error.value.problem) == (path, problem)


def test_dict_file_and_numpy_values_give_one_model(tmp_path):
    (tmp_path / "m.json").write_text(json.dumps(SMALL_MODEL))
    from_file = welltest.Model(tmp_path / "m.json")
    with_numpy = welltest.Model(edited(lambda m: (m["wells"][0].update(location=np.array([0.0, 0.0]),
                                                                     skin=np.float32(2.0)),
                                                  m["schedule"].update(stepsPerDecade=np.int64(8)))))
    understood = welltest.Model(SMALL_MODEL).to_dict()
    assert from_file.to_dict() == understood == with_numpy.to_dict()
    assert understood["reservoir"]["anisotropyRatio"] == 1  # defaults filled in
    assert from_file.well_names == ("P1",) and not from_file.gas
    assert pickle.loads(pickle.dumps(from_file)).to_dict() == understood
    error = pickle.loads(pickle.dumps(welltest.ModelError("wells[0].skin", "must be a number")))
    assert (error.path, str(error)) == ("wells[0].skin", "wells[0].skin: must be a number")
    with pytest.raises(FileNotFoundError):
        welltest.Model(tmp_path / "missing.json")


@pytest.mark.parametrize("example", sorted((REPO / "examples").glob("*.json")), ids=lambda p: p.stem)
def test_understood_model_reads_back_the_same(example):
    understood = welltest.Model(example).to_dict()
    assert welltest.Model(understood).to_dict() == understood


# The module's readers refuse what is not a regular file or a pipe, and stop
# at the cap as they read: /dev/zero grew the interpreter to 21.7 GB.
@pytest.mark.parametrize("path,says", [("/dev/zero", "is a character device"), ("/tmp", "is a folder")])
def test_readers_refuse_devices_and_folders_naming_the_path(path, says):
    with pytest.raises(welltest.ModelError, match=f"{path} {says}"):
        welltest.Model(path)
    with pytest.raises(welltest.DataError, match=f"{path} {says}"):
        welltest.read_gauge(path, [0, 2], durations=[1, 1])
    with pytest.raises(welltest.DataError, match=f"{path} {says}"):
        welltest.read_rates(path)
